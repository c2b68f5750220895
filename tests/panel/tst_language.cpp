// The panel's language: which one a system's locale and --lang choose, and
// what the English catalogue in the bundle makes of the window.
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include "device/readingtable.h"
#include "panel/apptheme.h"
#include "panel/translations.h"
#include "app/session.h"
#include "panel/widget.h"

using dvs::Language;
// The enum must be a registered metatype before QTest::addColumn<Language> and QFETCH can carry
// it.
Q_DECLARE_METATYPE(dvs::Language)

class TestLanguage : public QObject
{
    Q_OBJECT

private slots:
    void choice_data();
    void choice();
    void englishCatalogueNamesReadingsAsTheTableDoes();
    void englishWindowShowsNoChineseButItsName();
};

// Only English locales give English. German and C fall back to Chinese, and a valid --lang
// overrides the locale.
void TestLanguage::choice_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<Language>("expected");
    QTest::addColumn<bool>("valid");
    QTest::newRow("C locale") << QString() << "C" << Language::Chinese << true;
    QTest::newRow("US English") << QString() << "en_US" << Language::English << true;
    QTest::newRow("British English") << QString() << "en_GB" << Language::English << true;
    QTest::newRow("simplified Chinese") << QString() << "zh_CN" << Language::Chinese << true;
    QTest::newRow("German") << QString() << "de_DE" << Language::Chinese << true;
    QTest::newRow("--lang en on Chinese") << "en"
                                          << "zh_CN" << Language::English << true;
    QTest::newRow("--lang en on C") << "en"
                                    << "C" << Language::English << true;
    QTest::newRow("--lang zh on English") << "zh"
                                          << "en_US" << Language::Chinese << true;
    // An unknown option makes the call return false, but the system locale's language is still
    // chosen.
    QTest::newRow("--lang fr: the system's") << "fr"
                                             << "en_US" << Language::English << false;
}

void TestLanguage::choice()
{
    QFETCH(QString, option);
    QFETCH(QString, locale);
    QFETCH(Language, expected);
    QFETCH(bool, valid);
    // chosen starts as the opposite language, so the comparison proves that chooseLanguage
    // actually wrote it.
    Language chosen = expected == Language::English ? Language::Chinese : Language::English;
    QCOMPARE(dvs::chooseLanguage(option, QLocale(locale), &chosen), valid);
    QCOMPARE(chosen, expected);
}

void TestLanguage::englishCatalogueNamesReadingsAsTheTableDoes()
{
    dvs::installTranslations(qApp, Language::English);
    for (const dvs::ReadingInfo &info : dvs::kReadings) {
        const QString english = QString::fromUtf8(info.englishCaption);
        QCOMPARE(dvs::readingCaption(info), english);
        // The window's caption labels carry a colon, and in English a space
        // after it, as the full-width colon of the Chinese has its own.
        QCOMPARE(QCoreApplication::translate("Widget", (QString::fromUtf8(info.caption) + "：").toUtf8().constData()),
            english + QStringLiteral(": "));
    }
}

void TestLanguage::englishWindowShowsNoChineseButItsName()
{
    dvs::installTranslations(qApp, Language::English);
    dvs::Session session;
    dvs::applyPanelLook();
    Widget w(session.panelParts());
    // \p{Han} matches any Han character. It is checked against every label, button and group box
    // title; the window title is checked only by its start.
    const QRegularExpression han(QStringLiteral("\\p{Han}"));
    QVERIFY(w.windowTitle().startsWith(QLatin1String("DVS Control Panel")));
    QStringList texts;
    for (const QLabel *label : w.findChildren<QLabel *>())
        texts << label->text();
    for (const QPushButton *button : w.findChildren<QPushButton *>())
        texts << button->text();
    for (const QGroupBox *box : w.findChildren<QGroupBox *>())
        texts << box->title();
    for (const QString &text : texts)
        QVERIFY2(!text.contains(han), qPrintable(text));
    // The port button is found by object name, so its caption can be checked in English.
    auto *open = w.findChild<QPushButton *>(QStringLiteral("pushButton"));
    QVERIFY(open);
    QCOMPARE(open->text(), QStringLiteral("Open port"));
}

QTEST_MAIN(TestLanguage)
#include "tst_language.moc"
