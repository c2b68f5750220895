// Every caption and unit of the window draws under the locale the test runs
// in (CTest runs it under C, C.UTF-8, zh_CN.UTF-8 and en_US.UTF-8): the
// font that the style sheet's family resolves to under that locale must
// hold each glyph with ink in it. Under zh_CN.UTF-8 fontconfig picks a CJK
// font for the sheet's family, and one such font has an empty "℃"; another
// has lines so tall that the window outgrows its opening size.
#include <QApplication>
#include <QGroupBox>
#include <QPainter>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QtTest>

#include "device/protocol.h"
#include "device/readingtable.h"
#include "app/session.h"
#include "panel/apptheme.h"
#include "panel/widget.h"

namespace {

// Pixels that differ clearly from the label's most common colour (its background).
int inkPixels(const QImage &image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    int ink = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const QRgb c = it.key();
        const int distance = qAbs(qRed(c) - qRed(background)) + qAbs(qGreen(c) - qGreen(background)) +
            qAbs(qBlue(c) - qBlue(background));
        if (distance > 90)
            ink += it.value();
    }
    return ink;
}

// The ink of one character drawn alone in the label, with the label's own font and style.
int inkOf(QLabel *label, QChar c)
{
    const QString saved = label->text();
    label->setText(QString(c));
    const int ink = inkPixels(label->grab().toImage());
    label->setText(saved);
    return ink;
}

} // namespace

class TestGlyphs : public QObject
{
    Q_OBJECT

private slots:
    void runsUnderTheLocaleAsked();
    void everyCaptionAndUnitDraws();
    void logShowsAStatusFrameWhole();
    void applicationFontDrawsEveryUnit();
};

void TestGlyphs::runsUnderTheLocaleAsked()
{
    const QString lang = qEnvironmentVariable("LANG");
    qInfo("LANG=%s", qPrintable(lang));
    if (lang.startsWith(QLatin1String("zh_CN")))
        QCOMPARE(QLocale::system().name(), QStringLiteral("zh_CN"));
    else if (lang.startsWith(QLatin1String("en_US")))
        QCOMPARE(QLocale::system().name(), QStringLiteral("en_US"));
}

void TestGlyphs::everyCaptionAndUnitDraws()
{
    dvs::Session session;
    dvs::applyPanelLook();
    Widget window(session.panelParts());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QStringList failures;
    auto check = [&](QLabel *label, const QString &text) {
        for (const QChar c : text) {
            if (c.isSpace())
                continue;
            if (inkOf(label, c) == 0)
                failures << QStringLiteral("%1 (U+%2) in %3")
                                .arg(c)
                                .arg(c.unicode(), 4, 16, QLatin1Char('0'))
                                .arg(label->objectName());
        }
    };
    // Captions, in the labels that show them.
    for (const char *group : {"groupBox", "groupBox_2"}) {
        for (QLabel *label : window.findChild<QGroupBox *>(QLatin1String(group))->findChildren<QLabel *>()) {
            if (!label->text().isEmpty())
                check(label, label->text());
        }
    }
    // Units, in a value label (the laser temperature's: "25.3 ℃").
    auto *valueLabel = window.findChild<QLabel *>(QStringLiteral("label_4"));
    QVERIFY(valueLabel);
    QSet<QString> units;
    for (const dvs::ReadingInfo &info : dvs::kReadings)
        units.insert(QString::fromUtf8(info.unit));
    QVERIFY(units.contains(QStringLiteral("℃")));
    for (const QString &unit : units)
        check(valueLabel, unit + QStringLiteral("0123456789.-"));
    QVERIFY2(failures.isEmpty(), qPrintable(QStringLiteral("no ink: ") + failures.join(QStringLiteral(", "))));
}

// At the size the window opens at, the log box shows a whole status frame
// (106 hex digits) without scrolling, whatever font the locale resolves to.
void TestGlyphs::logShowsAStatusFrameWhole()
{
    dvs::Session session;
    dvs::applyPanelLook();
    Widget window(session.panelParts());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.size(), QSize(1041, 427)); // nothing in it needs more room
    auto *log = window.findChild<QTextEdit *>(QStringLiteral("textEdit"));
    QVERIFY(log);
    log->setPlainText(QString::fromLatin1(dvs::responseFrame(dvs::kStatusQuery, QByteArray(46, '\x5a')).toHex()));
    QTest::qWait(50); // the document is laid out on the next turn
    // Every line of the text in view; the document's bottom margin may be cut.
    const int lines = log->document()->firstBlock().layout()->lineCount();
    const int needed = int(log->document()->documentMargin()) + lines * QFontMetrics(log->font()).lineSpacing();
    QVERIFY2(log->viewport()->height() >= needed,
        qPrintable(QStringLiteral("the log box is %1 px high, its %2 lines need %3 px (font %4)")
                       .arg(log->viewport()->height())
                       .arg(lines)
                       .arg(needed)
                       .arg(QFontInfo(log->font()).family())));
}

// Widgets outside the style sheet's label rule (the trend chart's axis
// titles, buttons, the toolkit's dialogs) write in the application font,
// which must draw every unit too.
void TestGlyphs::applicationFontDrawsEveryUnit()
{
    dvs::Session session;
    dvs::applyPanelLook();
    Widget window(session.panelParts()); // sets the application's fonts up
    QSet<QString> units;
    for (const dvs::ReadingInfo &info : dvs::kReadings)
        units.insert(QString::fromUtf8(info.unit));
    QStringList failures;
    for (const QString &unit : units) {
        for (const QChar c : unit) {
            QImage image(64, 64, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setFont(QApplication::font());
            painter.setPen(Qt::black);
            painter.drawText(image.rect(), Qt::AlignCenter, QString(c));
            painter.end();
            if (inkPixels(image) == 0)
                failures << QStringLiteral("%1 (U+%2)").arg(c).arg(c.unicode(), 4, 16, QLatin1Char('0'));
        }
    }
    QVERIFY2(failures.isEmpty(),
        qPrintable(QStringLiteral("no ink in %1: ").arg(QFontInfo(QApplication::font()).family()) +
            failures.join(QStringLiteral(", "))));
}

QTEST_MAIN(TestGlyphs)
#include "tst_glyphs.moc"
