// Messages an operator can read, in English: the refusal's tool tip with
// enough contrast and its two sentences apart, message boxes that wrap at
// spaces (never inside "dvs-ctl" or "/dev/pts/4") with room for the reason,
// a space between each caption and its reading, and the set-point boxes of
// a column under one another.
#include <QLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest>

#include "panel/setpointcheck.h"
#include "panel/translations.h"
#include "tests/panel/panelfixture.h"
#include "uikit/messagetext.h"

namespace {

double luminance(const QColor &c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The contrast ratio of two colours as the web's accessibility guidelines define it.
double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor mostFrequentColour(const QImage &image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    }
    QRgb best = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return QColor(best);
}

bool breaksAnywhere(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xFF00 && u <= 0xFFEF) || (u >= 0x3000 && u <= 0x303F);
}

// Where a line of the laid-out text begins inside a run of characters that
// are neither spaces nor Chinese: "" when no line does.
QString breakInsideAWord(const QString &shown, const QFont &font, int width)
{
    QTextDocument document;
    document.setDefaultFont(font);
    document.setDocumentMargin(0);
    if (Qt::mightBeRichText(shown))
        document.setHtml(shown);
    else
        document.setPlainText(shown);
    document.setTextWidth(width);
    document.size(); // lays the text out: a block has no lines before
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        QTextLayout *layout = block.layout();
        for (int i = 1; i < layout->lineCount(); ++i) {
            const int start = layout->lineAt(i).textStart();
            const QChar before = text.at(start - 1), after = text.at(start);
            if (!before.isSpace() && !after.isSpace() && !breaksAnywhere(before) && !breaksAnywhere(after))
                return text.mid(qMax(0, start - 8), 8) + QStringLiteral("⏎") + text.mid(start, 8);
        }
    }
    return QString();
}

} // namespace

class TestReadability : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refusalToolTipHasContrast();
    void refusalSentencesAreApart();
    void messageBoxesWrapAtSpaces_data();
    void messageBoxesWrapAtSpaces();
    void captionsAndReadingsAreApart();
    void setPointBoxesLineUp();
};

void TestReadability::initTestCase() { dvs::installTranslations(qApp, dvs::Language::English); }

void TestReadability::refusalToolTipHasContrast()
{
    PanelFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    dvs::SetPointSpinBox *box = f.spinBox("spinBox");
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("abc"));
    quint16 value = 0;
    QVERIFY(!box->takeValue(&value));
    QWidget *tip = nullptr;
    QTRY_VERIFY((tip = [] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->inherits("QTipLabel") && w->isVisible())
                return w;
        }
        return static_cast<QWidget *>(nullptr);
    }()));
    const QImage image = tip->grab().toImage();
    const QColor background = mostFrequentColour(image);
    const QColor ink = tip->palette().color(tip->foregroundRole());
    const double ratio = contrast(ink, background);
    QVERIFY2(ratio >= 4.5,
        qPrintable(QStringLiteral("%1 on %2: %3 : 1").arg(ink.name(), background.name()).arg(ratio, 0, 'f', 2)));
    // The ink is what the tip is drawn in: its darkest or lightest pixels come near it.
    double nearest = 1e9;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            nearest = std::min(nearest,
                std::abs(c.redF() - ink.redF()) + std::abs(c.greenF() - ink.greenF()) +
                    std::abs(c.blueF() - ink.blueF()));
        }
    }
    QVERIFY(nearest < 0.15);
    // The refused text in the box itself stays readable on the box's background.
    const QImage boxImage = box->grab().toImage();
    const QColor boxInk = box->palette().color(QPalette::Text);
    QVERIFY2(contrast(boxInk, mostFrequentColour(boxImage)) >= 4.5, qPrintable(boxInk.name()));
}

void TestReadability::refusalSentencesAreApart()
{
    for (const QString &typed : {QStringLiteral("abc"), QStringLiteral("999"), QString()}) {
        const QString reason = dvs::checkSetPoint(typed, 180).reason;
        QVERIFY2(reason.contains(QStringLiteral(". Enter")), qPrintable(reason));
    }
}

void TestReadability::messageBoxesWrapAtSpaces_data()
{
    QTest::addColumn<QString>("reason");
    QTest::newRow("port held, Chinese") << QStringLiteral(
        "串口 /dev/pts/4 已被其他程序占用：“dvs-ctl”（进程 12345）。请先关闭该程序，然后再打开串口。");
    QTest::newRow("permission, English") << QStringLiteral(
        "No permission to open /dev/ttyUSB0. Add yourself to the device's group: sudo usermod "
        "-aG dialout $USER, then log out and in again; dvs-ctl ports lists the devices.");
}

void TestReadability::messageBoxesWrapAtSpaces()
{
    QFETCH(QString, reason);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"), QString(), QMessageBox::Ok);
    dvs::setMessage(&box, QStringLiteral("The port could not be opened!"), reason);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QCOMPARE(dvs::plainMessage(box.informativeText()), reason);
    auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
    QVERIFY(label);
    // Room for the reason: some sixty characters a line.
    const QFontMetrics metrics(label->font());
    QVERIFY2(label->width() >= std::min(metrics.averageCharWidth() * 55, metrics.horizontalAdvance(reason)),
        qPrintable(QString::number(label->width())));
    // What keeps the runs whole takes no room and draws nothing.
    QLabel plain(reason), shown(box.informativeText());
    plain.setFont(label->font());
    shown.setFont(label->font());
    plain.resize(plain.sizeHint());
    shown.resize(plain.sizeHint());
    QCOMPARE(shown.sizeHint(), plain.sizeHint());
    QCOMPARE(shown.grab().toImage(), plain.grab().toImage());
    // At whatever width the box is, lines end at spaces or between Chinese
    // characters; from a width that holds the longest path or command (a
    // narrower line must break inside it).
    for (int width = metrics.averageCharWidth() * 25; width <= 700; width += 3) {
        const QString broken = breakInsideAWord(box.informativeText(), label->font(), width);
        QVERIFY2(broken.isEmpty(), qPrintable(QStringLiteral("at %1 px: %2").arg(width).arg(broken)));
    }
}

// "Laser power:-40.02 dbm": the caption's colon ran into the reading.
void TestReadability::captionsAndReadingsAreApart()
{
    PanelFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    QCOMPARE(f.label("label_7")->text().trimmed(), QStringLiteral("Laser power:"));
    // Each caption's last ink and its reading's first ink, on the caption's row.
    const QList<QPair<const char *, const char *>> pairs = {
        {"label_7", "label_8"}, {"label", "label_2"}, {"label_31", "label_32"}, {"label_195", "label_196"}};
    f.label("label_8")->setText(QStringLiteral("-40.02 dbm"));
    f.label("label_2")->setText(QStringLiteral("120 ma"));
    f.label("label_32")->setText(QStringLiteral("-39.98 dbm"));
    f.label("label_196")->setText(QStringLiteral("-40.01 dbm"));
    QApplication::processEvents();
    const QImage shown = f.window->grab().toImage();
    const QColor paper = mostFrequentColour(shown);
    const int spaceWidth = QFontMetrics(f.label("label_7")->font()).horizontalAdvance(QLatin1Char(' '));
    for (const auto &pair : pairs) {
        QLabel *caption = f.label(pair.first), *value = f.label(pair.second);
        const QRect c = caption->geometry().translated(caption->parentWidget()->mapTo(f.window.get(), QPoint())),
                    v = value->geometry().translated(value->parentWidget()->mapTo(f.window.get(), QPoint()));
        auto inkIn = [&](int x, const QRect &row) {
            for (int y = row.top(); y <= row.bottom(); ++y) {
                if (contrast(shown.pixelColor(x, y), paper) > 1.5)
                    return true;
            }
            return false;
        };
        int lastCaptionInk = c.left();
        for (int x = c.left(); x <= c.right(); ++x) {
            if (inkIn(x, c))
                lastCaptionInk = x;
        }
        int firstValueInk = v.right();
        for (int x = v.right(); x >= v.left(); --x) {
            if (inkIn(x, v))
                firstValueInk = x;
        }
        QVERIFY2(firstValueInk - lastCaptionInk > spaceWidth - 1,
            qPrintable(QStringLiteral("%1: %2 px between the colon and the reading")
                           .arg(caption->text())
                           .arg(firstValueInk - lastCaptionInk - 1)));
    }
}

// The two rows of set-points: in each column the boxes stand at one x.
void TestReadability::setPointBoxesLineUp()
{
    PanelFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    auto xOf = [&](const char *name) { return f.spinBox(name)->mapTo(f.window.get(), QPoint()).x(); };
    QCOMPARE(xOf("spinBox_3"), xOf("spinBox"));   // Raman under the laser
    QCOMPARE(xOf("spinBox_4"), xOf("spinBox_2")); // pulse EDFA under the probe EDFA
    // Aligned, the rows need no more room than the window's row of buttons
    // does: they do not widen the window.
    auto *parameters = f.window->findChild<QWidget *>(QStringLiteral("groupBox_2"));
    auto *buttons = f.window->findChild<QLayout *>(QStringLiteral("horizontalLayout"));
    QVERIFY(parameters && buttons);
    QVERIFY2(parameters->minimumSizeHint().width() <= buttons->minimumSize().width(),
        qPrintable(QStringLiteral("%1 against %2")
                       .arg(parameters->minimumSizeHint().width())
                       .arg(buttons->minimumSize().width())));
}

QTEST_MAIN(TestReadability)
#include "tst_readability.moc"
