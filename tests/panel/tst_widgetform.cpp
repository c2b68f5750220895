// The main window's form as an operator meets it: captions, cells, ranges,
// latching buttons, focus order and the state right after it is built.
#include <functional>
#include <numeric>

#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextEdit>
#include <QTranslator>
#include <QtTest>

#include "device/protocol.h"
#include "device/readingtable.h"
#include "panel/apptheme.h"
#include "panel/statusdisplay.h"
#include "panel/logtext.h"
#include "panel/valuelabel.h"
#include "app/session.h"
#include "panel/widget.h"
#include "ui_widget.h"

namespace {

struct FormWindow {
    QWidget window;
    Ui::Widget ui;
    FormWindow() { ui.setupUi(&window); }
};

// Marks every text that goes through translate() with context "Widget".
class MarkingTranslator : public QTranslator
{
public:
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (QByteArray(context) == "Widget" && sourceText && *sourceText)
            return QStringLiteral("[") + QString::fromUtf8(sourceText) + QStringLiteral("]");
        return QString();
    }
    bool isEmpty() const override { return false; }
};

struct Cell {
    int row, column, rowSpan, columnSpan;
};

Cell cellOfLayout(QGridLayout *grid, QLayout *layout)
{
    for (int i = 0; i < grid->count(); ++i) {
        if (grid->itemAt(i)->layout() == layout) {
            Cell c;
            grid->getItemPosition(i, &c.row, &c.column, &c.rowSpan, &c.columnSpan);
            return c;
        }
    }
    return {-1, -1, -1, -1};
}

Cell cellOfWidget(QGridLayout *grid, QWidget *widget)
{
    Cell c {-1, -1, -1, -1};
    const int index = grid->indexOf(widget);
    if (index >= 0)
        grid->getItemPosition(index, &c.row, &c.column, &c.rowSpan, &c.columnSpan);
    return c;
}

// The region of the latest paint of a widget.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            m_region = static_cast<QPaintEvent *>(event)->region();
            m_painted = true;
        }
        return false;
    }
    bool painted() const { return m_painted; }
    QRegion region() const { return m_region; }
    void reset() { m_painted = false; }

private:
    QRegion m_region;
    bool m_painted = false;
};

// What the window's backing store holds where `widget` is: the pixels the
// screen shows, not a fresh rendering as QWidget::grab would make.
QImage shownPixels(const QWidget *widget)
{
    const QPoint at = widget->mapTo(widget->window(), QPoint());
    return widget->screen()
        ->grabWindow(widget->window()->winId(), at.x(), at.y(), widget->width(), widget->height())
        .toImage();
}

} // namespace

class TestWidgetForm : public QObject
{
    Q_OBJECT

private slots:
    void windowAndTitles();
    void keepsAnExistingObjectName();
    void topLevelCells();
    void statusPairs_data();
    void statusPairs();
    void statusGrid();
    void parameterRows_data();
    void parameterRows();
    void presetRow();
    void spinBoxesStayInRange_data();
    void spinBoxesStayInRange();
    void bottomRow();
    void latchingButtons_data();
    void latchingButtons();
    void tabOrderFollowsCreation();
    void pairsShareWidthTwoToOne();
    void valueLabelsMeasureAsPlainLabels();
    void valueLabelsPaintAsPlainLabels_data();
    void valueLabelsPaintAsPlainLabels();
    void readingsPaintAsIfDrawnFresh_data();
    void readingsPaintAsIfDrawnFresh();
    void readingsPaintOverTheKeptColour_data();
    void readingsPaintOverTheKeptColour();
    void readingsFollowWhatLiesBeneath_data();
    void readingsFollowWhatLiesBeneath();
    void picturesOfAFloodAreThoseOfTheWindowPaintedAfresh();
    void aMovedReadingPaintsOverWhatLiesBeneathItsNewPlace_data();
    void aMovedReadingPaintsOverWhatLiesBeneathItsNewPlace();
    void pairsFollowTheirValueAndTheWindow();
    void logDrawsAsAShapedLog();
    void logRepaintsChangedDigitsAsDrawnAfresh_data();
    void logRepaintsChangedDigitsAsDrawnAfresh();
    void logCellsFollowWhatLiesBeneath_data();
    void logCellsFollowWhatLiesBeneath();
    void initialState();
    void everyTextIsTranslatedInContextWidget();
    void windowBuildsAndDeletesItsForm();
    void longPortNameKeepsTheWindowsWidth();
};

// A capture deep in a folder, or a long host name, is listed whole when the
// list drops down; the closed list keeps its width, and so the window.
void TestWidgetForm::longPortNameKeepsTheWindowsWidth()
{
    FormWindow f;
    f.ui.comboBox->addItem(
        QStringLiteral("replay:") + QStringLiteral("/a-long-folder-name").repeated(8) + QStringLiteral("/site.cap"));
    f.ui.comboBox->addItem(
        QStringLiteral("tcp://") + QStringLiteral("serial-server.").repeated(6) + QStringLiteral("example:4001"));
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    QCOMPARE(f.window.size(), QSize(1041, 427));
    QVERIFY2(
        f.window.minimumSizeHint().width() <= 1041, qPrintable(QString::number(f.window.minimumSizeHint().width())));
}

void TestWidgetForm::windowAndTitles()
{
    FormWindow f;
    QCOMPARE(f.window.objectName(), QStringLiteral("Widget"));
    QCOMPARE(f.window.size(), QSize(1041, 427));
    QCOMPARE(f.window.windowTitle(), QStringLiteral("DVS上位机软件"));
    QCOMPARE(f.ui.groupBox->title(), QStringLiteral("实时状态"));
    QCOMPARE(f.ui.groupBox_2->title(), QStringLiteral("参数设置"));
    QCOMPARE(f.ui.textEdit->styleSheet(), QStringLiteral("font: 14pt \"DejaVu Sans Mono\";"));
    QCOMPARE(f.ui.textEdit->styleSheet().size(), 30);
    QVERIFY(!f.ui.textEdit->isReadOnly());
}

void TestWidgetForm::keepsAnExistingObjectName()
{
    QWidget window;
    window.setObjectName(QStringLiteral("panelWindow"));
    Ui::Widget ui;
    ui.setupUi(&window);
    QCOMPARE(window.objectName(), QStringLiteral("panelWindow"));
}

void TestWidgetForm::topLevelCells()
{
    FormWindow f;
    QGridLayout *grid = f.ui.gridLayout;
    QCOMPARE(f.window.layout(), grid);
    QCOMPARE(grid->rowCount(), 4);
    QCOMPARE(grid->columnCount(), 2);
    auto check = [](Cell c, Cell expected) {
        return c.row == expected.row && c.column == expected.column && c.rowSpan == expected.rowSpan &&
            c.columnSpan == expected.columnSpan;
    };
    QVERIFY(check(cellOfWidget(grid, f.ui.groupBox), {0, 0, 1, 2}));
    QVERIFY(check(cellOfWidget(grid, f.ui.groupBox_2), {1, 0, 1, 2}));
    // The bottom row takes column 0 only, while the groups and the log box span both.
    QVERIFY(check(cellOfLayout(grid, f.ui.horizontalLayout), {2, 0, 1, 1}));
    QVERIFY(check(cellOfWidget(grid, f.ui.textEdit), {3, 0, 1, 2}));
    QCOMPARE(grid->itemAtPosition(2, 1), nullptr);
    for (int i = 0; i < grid->count(); ++i)
        QCOMPARE(int(grid->itemAt(i)->alignment()), 0);
}

// Where the operator finds each reading: a row per device (the laser, the
// probe EDFA, the pulse EDFA, the Raman amplifier) with its current,
// temperature, cooler current and power, then the module's temperature and
// the grating's two readings; the last cell stays empty.
void TestWidgetForm::statusPairs_data()
{
    using F = dvs::StatusField;
    const F grid[5][4] = {
        {F::LaserCurrent, F::LaserTemperature, F::LaserCoolerCurrent, F::LaserPower},
        {F::ProbeEdfaCurrent, F::ProbeEdfaTemperature, F::ProbeEdfaCoolerCurrent, F::ProbeEdfaPower},
        {F::PulseEdfaCurrent, F::PulseEdfaTemperature, F::PulseEdfaCoolerCurrent, F::PulseEdfaPower},
        {F::RamanCurrent, F::RamanTemperature, F::RamanCoolerCurrent, F::RamanPower},
        {F::ModuleTemperature, F::GratingTemperature, F::GratingCoolerCurrent, F(-1)},
    };
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 4; ++column) {
            if (int(grid[row][column]) >= 0)
                QTest::newRow(dvs::readingInfo(grid[row][column]).key) << int(grid[row][column]) << row << column;
        }
    }
}

// Each reading's value label sits in its cell beside a caption that is the
// reading table's caption and a full-width colon, so the window and the
// files name a reading alike.
void TestWidgetForm::statusPairs()
{
    QFETCH(int, field);
    QFETCH(int, row);
    QFETCH(int, column);

    FormWindow f;
    QLabel *valueLabel = dvs::readingLabels(&f.window).at(field);
    QVERIFY(valueLabel);
    QLayoutItem *cell = f.ui.gridLayout_2->itemAtPosition(row, column);
    QVERIFY(cell);
    auto *pair = qobject_cast<QHBoxLayout *>(cell->layout());
    QVERIFY(pair);
    QCOMPARE(pair->count(), 2);
    auto *captionLabel = qobject_cast<QLabel *>(pair->itemAt(0)->widget());
    QVERIFY(captionLabel);
    QCOMPARE(pair->itemAt(1)->widget(), valueLabel);
    QCOMPARE(pair->stretch(0), 2);
    QCOMPARE(pair->stretch(1), 1);
    QCOMPARE(captionLabel->parentWidget(), f.ui.groupBox);
    QCOMPARE(valueLabel->parentWidget(), f.ui.groupBox);
    QCOMPARE(captionLabel->text(),
        QString::fromUtf8(dvs::readingInfo(dvs::StatusField(field)).caption) + QStringLiteral("："));
    QCOMPARE(captionLabel->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    QVERIFY(valueLabel->text().isEmpty());
}

// Nineteen pairs in five rows of four, each reading with a label of its own.
void TestWidgetForm::statusGrid()
{
    FormWindow f;
    QGridLayout *grid = f.ui.gridLayout_2;
    QCOMPARE(f.ui.groupBox->layout(), grid);
    QCOMPARE(grid->verticalSpacing(), 12);
    QCOMPARE(grid->count(), 19);
    QCOMPARE(grid->rowCount(), 5);
    QCOMPARE(grid->columnCount(), 4);
    QCOMPARE(grid->itemAtPosition(4, 3), nullptr);
    const QVector<dvs::ValueLabel *> labels = dvs::readingLabels(&f.window);
    QCOMPARE(labels.size(), dvs::kStatusFieldCount);
    QVERIFY(!labels.contains(nullptr));
    QCOMPARE(QSet<dvs::ValueLabel *>(labels.begin(), labels.end()).size(), labels.size());
}

void TestWidgetForm::parameterRows_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("spin");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QString>("setButton");
    QTest::addColumn<QString>("pumpButton");
    QTest::newRow("laser") << 0 << 0 << "label_197"
                           << "激光器电流："
                           << "spinBox" << 180 << "pushButton_5"
                           << "pushButton_7";
    QTest::newRow("probe EDFA") << 0 << 1 << "label_198"
                                << "探测EDFA电流："
                                << "spinBox_2" << 150 << "pushButton_6"
                                << "pushButton_8";
    QTest::newRow("Raman") << 1 << 0 << "label_199"
                           << "拉曼电流："
                           << "spinBox_3" << 1100 << "pushButton_9"
                           << "pushButton_10";
    QTest::newRow("pulse EDFA") << 1 << 1 << "label_200"
                                << "脉冲EDFA电流："
                                << "spinBox_4" << 150 << "pushButton_11"
                                << "pushButton_12";
}

void TestWidgetForm::parameterRows()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    QFETCH(QString, spin);
    QFETCH(int, maximum);
    QFETCH(QString, setButton);
    QFETCH(QString, pumpButton);

    FormWindow f;
    QLayout *box = f.ui.gridLayout_9->itemAtPosition(row, column)->layout();
    QVERIFY(box);
    QCOMPARE(box->count(), 4);
    auto *label = qobject_cast<QLabel *>(box->itemAt(0)->widget());
    auto *spinBox = qobject_cast<QSpinBox *>(box->itemAt(1)->widget());
    auto *set = qobject_cast<QPushButton *>(box->itemAt(2)->widget());
    auto *pump = qobject_cast<QPushButton *>(box->itemAt(3)->widget());
    QVERIFY(label && spinBox && set && pump);
    QCOMPARE(label->objectName(), caption);
    QCOMPARE(label->text(), text);
    // Right-aligned against its box, taking the row's room: the boxes of a
    // column stand under one another (tst_readability).
    QCOMPARE(int(label->alignment()), int(Qt::AlignRight | Qt::AlignVCenter));
    QCOMPARE(spinBox->objectName(), spin);
    QCOMPARE(spinBox->minimum(), 0);
    QCOMPARE(spinBox->maximum(), maximum);
    QCOMPARE(spinBox->singleStep(), 1);
    QVERIFY(spinBox->prefix().isEmpty() && spinBox->suffix().isEmpty() && spinBox->specialValueText().isEmpty());
    QCOMPARE(set->objectName(), setButton);
    QCOMPARE(set->text(), QStringLiteral("确定"));
    QCOMPARE(pump->objectName(), pumpButton);
    QCOMPARE(pump->text(), QStringLiteral("开泵"));
    for (QPushButton *b : {set, pump})
        QCOMPARE(b->styleSheet(), QStringLiteral("background-color: rgb(32, 166, 255);"));
    QCOMPARE(label->parentWidget(), f.ui.groupBox_2);
}

// Beside the set-point rows, in a third column of theirs that takes the room
// they leave: the presets and the stop above, what a run is doing below.
void TestWidgetForm::presetRow()
{
    FormWindow f;
    QGridLayout *grid = f.ui.gridLayout_9;
    QCOMPARE(grid->columnCount(), 3);
    QCOMPARE(grid->rowCount(), 2);
    QLayoutItem *top = grid->itemAtPosition(0, 2);
    QVERIFY(top && top->layout());
    QCOMPARE(top->layout(), f.ui.presetLayout);
    QCOMPARE(f.ui.presetLayout->count(), 3);
    QCOMPARE(f.ui.presetLayout->itemAt(0)->widget(), f.ui.presetButton);
    QCOMPARE(f.ui.presetLayout->itemAt(1)->widget(), f.ui.presetStopButton);
    QCOMPARE(f.ui.presetLayout->itemAt(2)->spacerItem(), f.ui.presetSpacer); // the buttons keep their width
    QCOMPARE(grid->columnStretch(0), 0);
    QCOMPARE(grid->columnStretch(1), 0);
    QCOMPARE(grid->columnStretch(2), 1);
    QCOMPARE(grid->itemAtPosition(1, 2)->widget(), f.ui.presetStatus);
    QCOMPARE(f.ui.presetButton->text(), QStringLiteral("预设"));
    QCOMPARE(f.ui.presetStopButton->text(), QStringLiteral("停止"));
    QVERIFY(f.ui.presetStatus->text().isEmpty());
    QCOMPARE(f.ui.presetStatus->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
    for (QPushButton *b : {f.ui.presetButton, f.ui.presetStopButton}) {
        QCOMPARE(b->styleSheet(), QStringLiteral("background-color: rgb(32, 166, 255);"));
        QCOMPARE(b->parentWidget(), f.ui.groupBox_2);
    }
}

void TestWidgetForm::spinBoxesStayInRange_data()
{
    QTest::addColumn<QString>("spin");
    QTest::addColumn<int>("maximum");
    QTest::newRow("spinBox") << "spinBox" << 180;
    QTest::newRow("spinBox_2") << "spinBox_2" << 150;
    QTest::newRow("spinBox_3") << "spinBox_3" << 1100;
    QTest::newRow("spinBox_4") << "spinBox_4" << 150;
}

void TestWidgetForm::spinBoxesStayInRange()
{
    QFETCH(QString, spin);
    QFETCH(int, maximum);
    FormWindow f;
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    auto *box = f.window.findChild<QSpinBox *>(spin);
    QVERIFY(box);

    box->setValue(maximum + 1);
    QCOMPARE(box->value(), maximum);
    box->setValue(-1);
    QCOMPARE(box->value(), 0);

    // Typed by the operator: a number above the maximum is not accepted.
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QString::number(maximum + 1));
    QTest::keyClick(box, Qt::Key_Enter);
    QVERIFY(box->value() <= maximum);
    box->setValue(maximum - 3);
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(box->value(), maximum);
    for (int i = 0; i < maximum + 10; ++i)
        QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(box->value(), 0);
}

void TestWidgetForm::bottomRow()
{
    FormWindow f;
    QHBoxLayout *row = f.ui.horizontalLayout;
    QCOMPARE(row->count(), 10);
    QCOMPARE(row->itemAt(0)->widget(), f.ui.comboBox);
    QCOMPARE(row->itemAt(1)->widget(), f.ui.pushButton);
    QCOMPARE(row->itemAt(2)->widget(), f.ui.pushButton_2);
    QCOMPARE(row->itemAt(3)->widget(), f.ui.pushButton_3);
    QCOMPARE(row->itemAt(4)->widget(), f.ui.pushButton_4);
    // The three added after the four of old, before the spacer.
    QCOMPARE(row->itemAt(5)->widget(), f.ui.recordButton);
    QCOMPARE(row->itemAt(6)->widget(), f.ui.trendButton);
    QCOMPARE(row->itemAt(7)->widget(), f.ui.alarmButton);
    QCOMPARE(row->itemAt(8)->spacerItem(), f.ui.horizontalSpacer);
    QCOMPARE(row->itemAt(9)->widget(), f.ui.label_13);
    QCOMPARE(f.ui.alarmButton->text(), QStringLiteral("报警"));

    QCOMPARE(f.ui.horizontalSpacer->sizeHint(), QSize(40, 20));
    QCOMPARE(f.ui.horizontalSpacer->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(f.ui.horizontalSpacer->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);

    QCOMPARE(f.ui.pushButton->text(), QStringLiteral("打开串口"));
    QCOMPARE(f.ui.pushButton_2->text(), QStringLiteral("实时刷新"));
    QCOMPARE(f.ui.pushButton_3->text(), QStringLiteral("单次刷新"));
    QCOMPARE(f.ui.pushButton_4->text(), QStringLiteral("获取参数"));
    QCOMPARE(f.ui.recordButton->text(), QStringLiteral("开始记录"));
    QCOMPARE(f.ui.trendButton->text(), QStringLiteral("趋势图"));
    for (QPushButton *b :
        {f.ui.pushButton, f.ui.pushButton_2, f.ui.pushButton_3, f.ui.pushButton_4, f.ui.recordButton, f.ui.trendButton})
        QCOMPARE(b->styleSheet(), QStringLiteral("background-color: rgb(32, 166, 255);"));
    QCOMPARE(f.ui.label_13->text(), QStringLiteral("TextLabel"));
    QVERIFY(f.ui.comboBox->styleSheet().isEmpty());

    // The spacer pushes label_13 to the right end of the row.
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    QVERIFY(f.ui.label_13->geometry().right() >= f.ui.textEdit->geometry().right() / 2);
    QVERIFY(f.ui.label_13->geometry().left() > f.ui.alarmButton->geometry().right() + 20);
    QVERIFY(f.ui.recordButton->geometry().left() > f.ui.pushButton_4->geometry().right());
    QVERIFY(f.ui.trendButton->geometry().left() > f.ui.recordButton->geometry().right());
    QVERIFY(f.ui.alarmButton->geometry().left() > f.ui.trendButton->geometry().right());
}

void TestWidgetForm::latchingButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("latches");
    for (const char *name : {"pushButton", "pushButton_2", "pushButton_7", "pushButton_8", "pushButton_10",
             "pushButton_12", "recordButton"})
        QTest::newRow(name) << QString::fromUtf8(name) << true;
    for (const char *name : {"pushButton_3", "pushButton_4", "pushButton_5", "pushButton_6", "pushButton_9",
             "pushButton_11", "trendButton", "alarmButton", "presetButton", "presetStopButton"})
        QTest::newRow(name) << QString::fromUtf8(name) << false;
}

void TestWidgetForm::latchingButtons()
{
    QFETCH(QString, button);
    QFETCH(bool, latches);
    FormWindow f;
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    auto *b = f.window.findChild<QPushButton *>(button);
    QVERIFY(b);
    QVERIFY(!b->isChecked());
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(b->isChecked(), latches);
    QTest::mouseClick(b, Qt::LeftButton);
    QVERIFY(!b->isChecked());
}

void TestWidgetForm::tabOrderFollowsCreation()
{
    FormWindow f;
    const QStringList expected = {
        "spinBox_3",
        "pushButton_9",
        "pushButton_10",
        "spinBox_4",
        "pushButton_11",
        "pushButton_12",
        "spinBox_2",
        "pushButton_6",
        "pushButton_8",
        "spinBox",
        "pushButton_5",
        "pushButton_7",
        "presetButton",
        "presetStopButton",
        "textEdit",
        "comboBox",
        "pushButton",
        "pushButton_2",
        "pushButton_3",
        "pushButton_4",
        "recordButton",
        "trendButton",
        "alarmButton",
    };
    QStringList chain;
    for (QWidget *w = f.window.nextInFocusChain(); w != &f.window; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->parentWidget() && !w->objectName().startsWith("qt_") &&
            (w->parentWidget() == &f.window || w->parentWidget() == f.ui.groupBox_2))
            chain << w->objectName();
    }
    QCOMPARE(chain, expected);
}

void TestWidgetForm::pairsShareWidthTwoToOne()
{
    FormWindow f;
    f.window.resize(2400, 427);
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    const auto pairs = f.ui.groupBox->findChildren<QHBoxLayout *>();
    QCOMPARE(pairs.size(), 19);
    for (QHBoxLayout *pair : pairs) {
        const double caption = pair->itemAt(0)->geometry().width();
        const double value = pair->itemAt(1)->geometry().width();
        QVERIFY2(qAbs(caption / value - 2.0) < 0.1, qPrintable(pair->objectName()));
    }
}

// The value labels keep the size hints of texts they have shown; whatever
// changed in between (text, font, style sheet, margins), a value label must
// report what a plain label with the same text and settings reports.
void TestWidgetForm::valueLabelsMeasureAsPlainLabels()
{
    QWidget parent;
    dvs::ValueLabel value(&parent);
    QLabel plain(&parent);
    const QString narrow = QStringLiteral("1 mA");
    const QString wide = QStringLiteral("-12345.6 ℃");
    const QVector<QPair<const char *, std::function<void(QLabel *)>>> steps = {
        {"first text", [&](QLabel *l) { l->setText(narrow); }},
        {"wider text", [&](QLabel *l) { l->setText(wide); }},
        {"a text shown before", [&](QLabel *l) { l->setText(narrow); }},
        {"other digits", [](QLabel *l) { l->setText(QStringLiteral("7 mA")); }},
        {"other digits, wider", [](QLabel *l) { l->setText(QStringLiteral("-98765.4 ℃")); }},
        {"exponent", [](QLabel *l) { l->setText(QStringLiteral("1.5e+06 mA")); }},
        {"exponent, other digits", [](QLabel *l) { l->setText(QStringLiteral("9.8e-07 mA")); }},
        {"rich text", [](QLabel *l) { l->setText(QStringLiteral("<h1>1 mA</h1>")); }},
        {"rich text, other digits", [](QLabel *l) { l->setText(QStringLiteral("<h3>1 mA</h3>")); }},
        {"bigger font", [](QLabel *l) { l->setFont(QFont(l->font().family(), 20)); }},
        {"style sheet with padding",
            [](QLabel *l) { l->setStyleSheet(QStringLiteral("padding: 5px; font-size: 9pt")); }},
        {"the other text again", [&](QLabel *l) { l->setText(wide); }},
        {"indent", [](QLabel *l) { l->setIndent(7); }},
        {"margin", [](QLabel *l) { l->setMargin(3); }},
        {"minimum size", [](QLabel *l) { l->setMinimumSize(0, 60); }},
        {"no style sheet", [](QLabel *l) { l->setStyleSheet(QString()); }},
        {"empty", [](QLabel *l) { l->clear(); }},
    };
    for (const auto &step : steps) {
        step.second(&value);
        step.second(&plain);
        QCOMPARE(value.text(), plain.text());
        QVERIFY2(value.sizeHint() == plain.sizeHint(), step.first);
        QVERIFY2(value.minimumSizeHint() == plain.minimumSizeHint(), step.first);
    }
}

void TestWidgetForm::valueLabelsPaintAsPlainLabels_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("styleSheet");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("pointSize");
    const int left = int(Qt::AlignLeft | Qt::AlignVCenter);
    QTest::newRow("reading") << "25.3 ℃" << QString() << left << 0;
    QTest::newRow("negative, other unit") << "-100.01 dbm" << QString() << left << 0;
    QTest::newRow("stale colour") << "12.3 ma"
                                  << "color: rgb(150, 150, 150);" << left << 0;
    QTest::newRow("right, bottom") << "0 ma" << QString() << int(Qt::AlignRight | Qt::AlignBottom) << 0;
    QTest::newRow("centred") << "6553.5 ℃" << QString() << int(Qt::AlignCenter) << 0;
    QTest::newRow("other font size") << "1.5 dbm" << QString() << left << 17;
    QTest::newRow("padding") << "7 ma"
                             << "padding: 3px 1px 5px 9px;" << left << 0;
    QTest::newRow("border") << "7 ma"
                            << "border: 2px solid red;" << left << 0;
    QTest::newRow("rich text") << "<b>25</b> ℃" << QString() << left << 0;
    QTest::newRow("mnemonic") << "a&b ma" << QString() << left << 0;
    QTest::newRow("two lines") << "25\n3 ℃" << QString() << left << 0;
    // The captions beside the readings are value labels too: their pairs move as the values change width.
    QTest::newRow("caption") << "探测EDFA制冷电流：" << QString() << int(Qt::AlignRight | Qt::AlignVCenter) << 0;
}

// A value label lays each text out once and keeps it for its pictures; what
// it paints is what a plain label with the same text and settings paints,
// pixel for pixel, under the window's theme.
void TestWidgetForm::valueLabelsPaintAsPlainLabels()
{
    QFETCH(QString, text);
    QFETCH(QString, styleSheet);
    QFETCH(int, alignment);
    QFETCH(int, pointSize);
    QWidget window;
    window.setStyleSheet(QStringLiteral("QWidget { background-color: rgb(255, 252, 244); } QLabel { font: 12pt; }"));
    dvs::ValueLabel value(&window);
    QLabel plain(&window);
    for (QLabel *label : {static_cast<QLabel *>(&value), &plain}) {
        label->setGeometry(0, 0, 160, 40);
        label->setAlignment(Qt::Alignment(alignment));
        label->setStyleSheet(styleSheet);
        if (pointSize > 0)
            label->setFont(QFont(label->font().family(), pointSize));
        label->setText(QStringLiteral("-88.88 ma")); // painted once, then the text
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(value.grab().toImage(), plain.grab().toImage());
    value.setText(text);
    plain.setText(text);
    const QImage painted = value.grab().toImage();
    QCOMPARE(painted, plain.grab().toImage());
    value.setText(QStringLiteral("1 ma"));
    QVERIFY(value.grab().toImage() != painted); // the text is what was drawn
    value.setText(text);                        // from the kept layout
    QCOMPARE(value.grab().toImage(), painted);
}

void TestWidgetForm::readingsPaintAsIfDrawnFresh_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("styleSheet");
    QTest::newRow("one digit") << "25.31 ℃"
                               << "25.32 ℃" << QString();
    QTest::newRow("every digit") << "-88.88 ma"
                                 << "-12.09 ma" << QString();
    QTest::newRow("exponent") << "1.5e+06 mA"
                              << "9.8e-07 mA" << QString();
    QTest::newRow("no digit left") << "100 dbm"
                                   << "007 dbm" << QString();
    QTest::newRow("stale colour") << "12.3 ma"
                                  << "45.6 ma"
                                  << "color: rgb(150, 150, 150);";
    QTest::newRow("warning colours") << "12.3 ma"
                                     << "45.6 ma"
                                     << "color: black; background-color: rgb(255, 191, 0);";
    QTest::newRow("alarm colours") << "12.3 ma"
                                   << "45.6 ma"
                                   << "color: white; background-color: rgb(210, 0, 0);";
    QTest::newRow("a unit in Chinese") << "25.31 毫安"
                                       << "25.32 毫安" << QString();
    QTest::newRow("caption with a number") << "探测EDFA2电流："
                                           << "探测EDFA3电流：" << QString();
    QTest::newRow("caption in English") << "Laser 1 current:"
                                        << "Laser 2 current:" << QString();
}

// A value label lays a reading out once for all readings of its shape (the
// same text but for the digits) and draws each with its own digits: a
// reading changed in a digit looks exactly like the same reading drawn fresh
// by a plain label and by a value label that never showed another.
void TestWidgetForm::readingsPaintAsIfDrawnFresh()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, styleSheet);
    QWidget window;
    window.setStyleSheet(QStringLiteral("QWidget { background-color: rgb(255, 252, 244); } QLabel { font: 12pt; }"));
    dvs::ValueLabel changed(&window);
    dvs::ValueLabel fresh(&window);
    QLabel plain(&window);
    for (QLabel *label : {static_cast<QLabel *>(&changed), static_cast<QLabel *>(&fresh), &plain}) {
        label->setGeometry(0, 0, 180, 40);
        label->setStyleSheet(styleSheet);
    }
    // The digits of the window's fonts take one width: the shapes are shared.
    const QFontMetricsF metrics(changed.font());
    for (const QChar digit : QStringLiteral("123456789"))
        QCOMPARE(metrics.horizontalAdvance(digit), metrics.horizontalAdvance(QLatin1Char('0')));
    changed.setText(before);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage first = changed.grab().toImage();
    changed.setText(after);
    fresh.setText(after);
    plain.setText(after);
    const QImage painted = changed.grab().toImage();
    QVERIFY(painted != first); // the new digits were drawn
    QCOMPARE(painted, plain.grab().toImage());
    QCOMPARE(painted, fresh.grab().toImage());
    changed.setText(before); // and back, from the same shape
    QCOMPARE(changed.grab().toImage(), first);
}

// In the window, a new reading is painted over the one colour seen beneath
// the label at its last whole picture, without the group box and the window
// beneath it: the very pixels of the label painted again with its ancestors.
void TestWidgetForm::readingsPaintOverTheKeptColour_data()
{
    readingsPaintAsIfDrawnFresh_data(); // the readings, the stale and alarm colours
    QTest::newRow("rich text") << "<b>12.3</b> ma"
                               << "<b>45.6</b> ma" << QString();
}

void TestWidgetForm::readingsPaintOverTheKeptColour()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, styleSheet);
    dvs::Session session;
    dvs::applyPanelLook();
    Widget window(session.panelParts());
    auto *label = window.findChild<dvs::ValueLabel *>(QStringLiteral("label_2"));
    QVERIFY(label);
    label->setStyleSheet(styleSheet);
    label->setReading(before);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    PaintWatch watch(label);
    label->update(); // a whole picture where the label stands now
    QTRY_VERIFY(watch.painted());
    const QImage first = shownPixels(label);

    watch.reset();
    PaintWatch beneath(window.findChild<QGroupBox *>(QStringLiteral("groupBox")));
    const QRect place = label->geometry();
    label->setReading(after);
    QTRY_VERIFY(watch.painted());
    // The label filled its picture itself, unless the reading's new width moved it.
    QCOMPARE(beneath.painted(), label->geometry() != place);
    const QImage shown = shownPixels(label);
    QVERIFY(shown != first); // the new reading was drawn

    watch.reset();
    label->update();
    QTRY_VERIFY(watch.painted());
    QVERIFY(beneath.painted());
    QCOMPARE(shownPixels(label), shown);
}

// What lies beneath a reading changes in the same picture as the reading
// (before it or after it): the label is told, and paints as before, over its
// ancestors' new pixels.
void TestWidgetForm::readingsFollowWhatLiesBeneath_data()
{
    QTest::addColumn<int>("change"); // 0: the group box's sheet, 1: the label's own, 2: a property it reads
    QTest::addColumn<bool>("afterTheReading");
    const char *const changes[] = {"the group box's style sheet", "the label's style sheet", "a property of the label"};
    for (int change = 0; change < 3; ++change) {
        QTest::addRow("%s, then a reading", changes[change]) << change << false;
        QTest::addRow("a reading, then %s", changes[change]) << change << true;
    }
}

void TestWidgetForm::readingsFollowWhatLiesBeneath()
{
    QFETCH(int, change);
    QFETCH(bool, afterTheReading);
    dvs::Session session;
    dvs::applyPanelLook();
    Widget window(session.panelParts());
    auto *box = window.findChild<QGroupBox *>(QStringLiteral("groupBox"));
    auto *label = window.findChild<dvs::ValueLabel *>(QStringLiteral("label_2"));
    QVERIFY(box && label);
    const QColor beneath(200, 230, 255);
    if (change == 2) // as the alarm marker's rules read the label's alarm property
        box->setStyleSheet(QStringLiteral("QLabel[tint=\"true\"] { background-color: %1; }").arg(beneath.name()));
    label->setReading(QStringLiteral("25.31 ℃"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    PaintWatch watch(label);
    label->update();
    QTRY_VERIFY(watch.painted());

    const auto changeBeneath = [&] {
        switch (change) {
        case 0:
            box->setStyleSheet(QStringLiteral("QGroupBox { background-color: %1; }").arg(beneath.name()));
            break;
        case 1:
            label->setStyleSheet(QStringLiteral("background-color: %1;").arg(beneath.name()));
            break;
        default:
            label->setProperty("tint", true);
            label->style()->unpolish(label);
            label->style()->polish(label);
            break;
        }
    };
    watch.reset();
    if (!afterTheReading)
        changeBeneath();
    label->setReading(QStringLiteral("25.32 ℃"));
    if (afterTheReading)
        changeBeneath();
    QTRY_VERIFY(watch.painted());
    QTRY_COMPARE(shownPixels(label).pixelColor(1, 1), beneath);
    const QImage shown = shownPixels(label);

    watch.reset();
    label->update();
    QTRY_VERIFY(watch.painted());
    QCOMPARE(shownPixels(label), shown);
}

// Readings and log frames of every width, picture after picture, as under
// the flood (labels painted over their kept colour, pairs moved by the
// layout, log cells repainted): what the window shows is then what it shows
// once painted again whole.
void TestWidgetForm::picturesOfAFloodAreThoseOfTheWindowPaintedAfresh()
{
    dvs::Session session;
    dvs::applyPanelLook();
    Widget window(session.panelParts());
    const QVector<dvs::ValueLabel *> readings = dvs::readingLabels(&window);
    QVERIFY(!readings.contains(nullptr));
    auto *box = window.findChild<QGroupBox *>(QStringLiteral("groupBox"));
    auto *log = window.findChild<dvs::LogEdit *>(QStringLiteral("textEdit"));
    QVERIFY(box && log);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    PaintWatch watch(log->viewport());
    QByteArray payload(46, '\x5a');
    for (int picture = 0; picture < 24; ++picture) {
        for (int i = 0; i < readings.size(); ++i) {
            // Now and then a value one digit wider or narrower, or negative.
            const double value = ((picture * 7 + i * 13) % 23 - 6) * (picture % 5 == 0 ? 10.37 : 1.03);
            readings[i]->setReading(QString::number(value) + QStringLiteral(" ma"));
        }
        for (int i = picture % 3; i < payload.size(); i += 3)
            payload[i] = char(payload[i] + 17);
        watch.reset();
        dvs::replaceLogText(log, QString::fromLatin1(dvs::responseFrame(dvs::kStatusQuery, payload).toHex()));
        QTRY_VERIFY(watch.painted());
    }
    const QImage readingsShown = shownPixels(box);
    const QImage logShown = shownPixels(log);

    watch.reset();
    window.update();
    box->update();
    log->viewport()->update();
    QTRY_VERIFY(watch.painted());
    QCOMPARE(watch.region(), QRegion(log->viewport()->rect()));
    QCOMPARE(shownPixels(box), readingsShown);
    QCOMPARE(shownPixels(log), logShown);
}

// A reading moved onto another colour in the same picture as its new text,
// by the layout moving its pair or its group: painted over the new place's colour.
void TestWidgetForm::aMovedReadingPaintsOverWhatLiesBeneathItsNewPlace_data()
{
    QTest::addColumn<bool>("groupMoved"); // else the label itself
    QTest::newRow("the label moved") << false;
    QTest::newRow("its group moved") << true;
}

void TestWidgetForm::aMovedReadingPaintsOverWhatLiesBeneathItsNewPlace()
{
    QFETCH(bool, groupMoved);
    // Left half one colour, right half another.
    class Halves : public QWidget
    {
    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter painter(this);
            painter.fillRect(QRect(0, 0, width() / 2, height()), QColor(255, 252, 244));
            painter.fillRect(QRect(width() / 2, 0, width() - width() / 2, height()), QColor(200, 230, 255));
        }
    };
    Halves window;
    window.resize(400, 60);
    QWidget group(&window); // paints nothing of its own
    group.setGeometry(0, 0, groupMoved ? 200 : 400, 60);
    dvs::ValueLabel label(&group);
    label.setGeometry(10, 10, 150, 40);
    label.setReading(QStringLiteral("25.31 ℃"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    PaintWatch watch(&label);
    label.update();
    QTRY_VERIFY(watch.painted());

    watch.reset();
    if (groupMoved)
        group.move(220, 0);
    else
        label.move(230, 10);
    label.setReading(QStringLiteral("25.32 ℃"));
    QTRY_VERIFY(watch.painted());
    QTRY_COMPARE(shownPixels(&label).pixelColor(1, 1), QColor(200, 230, 255));
    const QImage shown = shownPixels(&label);
    watch.reset();
    label.update();
    QTRY_VERIFY(watch.painted());
    QCOMPARE(shownPixels(&label), shown);
}

// The log box lays its hex out without shaping (the form asks for it); it
// draws the very pixels of a log box whose text is shaped, wrapped line included.
void TestWidgetForm::logDrawsAsAShapedLog()
{
    FormWindow f;
    QCOMPARE(f.ui.textEdit->font().styleStrategy() & QFont::PreferNoShaping, QFont::PreferNoShaping);
    QTextEdit shaped;
    shaped.setStyleSheet(f.ui.textEdit->styleSheet());
    const QString hex =
        QStringLiteral("aa55ffffff2a1b4d58636e79848f9aa5b0bbc6d1dce7f2fd08131e29343f4a55606b76818c97a2adb8c3ce"
                       "d9e4effa05101b26313c");
    for (QTextEdit *log : std::initializer_list<QTextEdit *> {f.ui.textEdit, &shaped}) {
        log->setParent(nullptr);
        log->resize(700, 90);
        log->setFocusPolicy(Qt::NoFocus); // no text cursor in either picture
        dvs::replaceLogText(log, hex);
        log->show();
        QVERIFY(QTest::qWaitForWindowExposed(log));
    }
    QVERIFY(!(shaped.font().styleStrategy() & QFont::PreferNoShaping));
    QCOMPARE(f.ui.textEdit->font().family(), shaped.font().family());
    QCOMPARE(f.ui.textEdit->document()->blockCount(), 1);
    QCOMPARE(f.ui.textEdit->document()->documentLayout()->blockBoundingRect(f.ui.textEdit->document()->begin()),
        shaped.document()->documentLayout()->blockBoundingRect(shaped.document()->begin()));
    QCOMPARE(f.ui.textEdit->viewport()->grab().toImage(), shaped.viewport()->grab().toImage());
    f.ui.textEdit->setParent(&f.window); // the form deletes it
}

// A status frame after another changes only some of the log's digits; the
// window then paints only their cells, and the picture is the very one of
// the whole box painted afresh (the neighbours' glyph edges included).
void TestWidgetForm::logRepaintsChangedDigitsAsDrawnAfresh_data()
{
    QTest::addColumn<char>("fill");                 // every payload byte of the first frame
    QTest::addColumn<QVector<int>>("changedBytes"); // those of the second frame that differ
    QTest::addColumn<char>("changedTo");
    QTest::addColumn<QString>("font"); // of the log's style sheet

    const QString font = QStringLiteral("14pt \"DejaVu Sans Mono\"");

    QTest::newRow("one reading's low byte") << '\x5a' << QVector<int> {20} << '\x91' << font;
    QTest::newRow("first payload byte") << '\x5a' << QVector<int> {0} << '\x91' << font;
    QTest::newRow("neighbours") << '\x5a' << QVector<int> {7, 8, 9} << '\x91' << font;
    QVector<int> everyOther;
    for (int i = 0; i < 46; i += 2)
        everyOther.append(i);
    QTest::newRow("every other byte") << '\x5a' << everyOther << '\x91' << font;
    QVector<int> all(46);
    std::iota(all.begin(), all.end(), 0);
    QTest::newRow("every byte") << '\x5a' << all << '\x91' << font;
    // The widest digits, whose edges may share a pixel column with the
    // glyph beside them.
    QTest::newRow("between wide digits") << '\x44' << QVector<int> {20} << '\x40' << font;
    QTest::newRow("wide digits between others") << '\x11' << everyOther << '\x44' << font;
    QTest::newRow("wide digits changed") << '\x40' << everyOther << '\x04' << font;
    // Slanted glyphs reach into the cells beside their own.
    const QString slanted = QStringLiteral("italic bold 20pt \"DejaVu Sans Mono\"");
    QTest::newRow("slanted digits") << '\x4d' << everyOther << '\x7b' << slanted;
    // Only every byte's low digit: the unchanged high digits between them
    // lie inside the repainted rectangles and are drawn again whole.
    QTest::newRow("every low digit") << '\x5a' << all << '\x5b' << font;
    QTest::newRow("every low digit, wide digits") << '\x40' << all << '\x44' << font;
    QTest::newRow("every low digit, slanted") << '\x4d' << all << '\x4e' << slanted;
}

void TestWidgetForm::logRepaintsChangedDigitsAsDrawnAfresh()
{
    QFETCH(char, fill);
    QFETCH(QVector<int>, changedBytes);
    QFETCH(char, changedTo);
    QFETCH(QString, font);
    dvs::Session session;
    dvs::applyPanelLook();
    Widget window(session.panelParts());
    auto *log = window.findChild<dvs::LogEdit *>(QStringLiteral("textEdit"));
    QVERIFY(log);
    log->setStyleSheet(QStringLiteral("font: %1;").arg(font));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    PaintWatch watch(log->viewport());
    QByteArray payload(46, fill);
    dvs::replaceLogText(log, QString::fromLatin1(dvs::responseFrame(dvs::kStatusQuery, payload).toHex()));
    QTRY_VERIFY(watch.painted());
    const QImage before = shownPixels(log->viewport());

    for (const int i : changedBytes)
        payload[i] = changedTo;
    watch.reset();
    PaintWatch beneath(log); // the box's frame, beneath its view
    dvs::replaceLogText(log, QString::fromLatin1(dvs::responseFrame(dvs::kStatusQuery, payload).toHex()));
    QTRY_VERIFY(watch.painted());
    QVERIFY(!(QRegion(log->viewport()->rect()) - watch.region()).isEmpty()); // only the changed cells
    QVERIFY(!beneath.painted());                                             // the view filled the cells itself
    const QImage partly = shownPixels(log->viewport());
    QVERIFY(partly != before);

    watch.reset();
    log->viewport()->update();
    QTRY_VERIFY(watch.painted());
    QCOMPARE(watch.region(), QRegion(log->viewport()->rect()));
    QCOMPARE(shownPixels(log->viewport()), partly);
}

// The changed cells are filled with the colour seen beneath the text at the
// last whole picture of the box: a new background of the box, from the
// window's style sheet or its own, set in the same picture as a frame (before
// it or after it), is painted, and the cells are drawn over it, as in a
// picture of the whole box.
void TestWidgetForm::logCellsFollowWhatLiesBeneath_data()
{
    QTest::addColumn<bool>("onTheBox"); // its own style sheet, else the window's
    QTest::addColumn<bool>("afterTheFrame");
    QTest::newRow("the window's style sheet, then a frame") << false << false;
    QTest::newRow("a frame, then the window's style sheet") << false << true;
    QTest::newRow("the box's style sheet, then a frame") << true << false;
    QTest::newRow("a frame, then the box's style sheet") << true << true;
}

void TestWidgetForm::logCellsFollowWhatLiesBeneath()
{
    QFETCH(bool, onTheBox);
    QFETCH(bool, afterTheFrame);
    dvs::Session session;
    dvs::applyPanelLook();
    Widget window(session.panelParts());
    auto *log = window.findChild<dvs::LogEdit *>(QStringLiteral("textEdit"));
    QVERIFY(log);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    PaintWatch watch(log->viewport());
    QByteArray payload(46, '\x5a');
    dvs::replaceLogText(log, QString::fromLatin1(dvs::responseFrame(dvs::kStatusQuery, payload).toHex()));
    QTRY_VERIFY(watch.painted());
    // Once more, so that the cells alone are painted, over the kept colour.
    payload[20] = '\x91';
    watch.reset();
    dvs::replaceLogText(log, QString::fromLatin1(dvs::responseFrame(dvs::kStatusQuery, payload).toHex()));
    QTRY_VERIFY(watch.painted());
    QVERIFY(!(QRegion(log->viewport()->rect()) - watch.region()).isEmpty());

    const QColor beneath(200, 230, 255);
    const auto paintBeneath = [&] {
        if (onTheBox)
            log->setStyleSheet(QStringLiteral("QTextEdit { background-color: %1; }").arg(beneath.name()));
        else
            window.setStyleSheet(QStringLiteral("QTextEdit { background-color: %1; }").arg(beneath.name()));
    };
    for (int i = 0; i < 46; i += 2)
        payload[i] = '\x91';
    watch.reset();
    if (!afterTheFrame)
        paintBeneath();
    dvs::replaceLogText(log, QString::fromLatin1(dvs::responseFrame(dvs::kStatusQuery, payload).toHex()));
    if (afterTheFrame)
        paintBeneath();
    QTRY_VERIFY(watch.painted());
    const QPoint empty(log->viewport()->width() / 2, log->viewport()->height() - 2); // below the text
    QTRY_COMPARE(shownPixels(log->viewport()).pixelColor(empty), beneath);
    const QImage shown = shownPixels(log->viewport());

    watch.reset();
    log->viewport()->update();
    QTRY_VERIFY(watch.painted());
    QCOMPARE(watch.region(), QRegion(log->viewport()->rect()));
    QCOMPARE(shownPixels(log->viewport()), shown);
}

// A value that changes width moves its pair's columns, as a plain label's
// would, and the pairs keep following the window with their 2:1 stretch.
void TestWidgetForm::pairsFollowTheirValueAndTheWindow()
{
    FormWindow f;
    f.window.resize(1041, 427);
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    QVector<QLabel *> values;
    for (dvs::ValueLabel *label : dvs::readingLabels(&f.window))
        values.append(label);
    auto showAll = [&values](const QString &text) {
        for (QLabel *value : values)
            value->setText(text);
    };
    auto wideEnough = [&values] {
        for (QLabel *value : values) {
            if (value->width() < value->fontMetrics().horizontalAdvance(value->text()))
                return false;
        }
        return true;
    };
    auto twoToOne = [&f] {
        for (QHBoxLayout *pair : f.ui.groupBox->findChildren<QHBoxLayout *>()) {
            const double caption = pair->itemAt(0)->geometry().width();
            const double value = pair->itemAt(1)->geometry().width();
            if (qAbs(caption / value - 2.0) >= 0.1)
                return false;
        }
        return true;
    };
    showAll(QStringLiteral("1 mA"));
    showAll(QStringLiteral("-12345.678 mA"));
    QTRY_VERIFY_WITH_TIMEOUT(wideEnough(), 10000);
    showAll(QStringLiteral("2 mA"));
    f.window.resize(2400, 427);
    QTRY_VERIFY_WITH_TIMEOUT(twoToOne(), 10000);
    const int narrowWidth = values.first()->width();
    showAll(QStringLiteral("-12345.678 mA"));
    f.window.resize(2600, 427);
    QTRY_VERIFY_WITH_TIMEOUT(twoToOne() && values.first()->width() > narrowWidth, 10000);
    f.window.resize(1041, 427);
    QTRY_VERIFY_WITH_TIMEOUT(wideEnough() && f.window.width() > 1041, 10000);
}

void TestWidgetForm::initialState()
{
    FormWindow f;
    for (QSpinBox *s : f.window.findChildren<QSpinBox *>())
        QCOMPARE(s->value(), 0);
    for (QPushButton *b : f.window.findChildren<QPushButton *>())
        QVERIFY(!b->isChecked());
    QCOMPARE(f.ui.comboBox->count(), 0);
    QVERIFY(f.ui.textEdit->toPlainText().isEmpty());
    for (QWidget *w : f.window.findChildren<QWidget *>())
        QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
    QCOMPARE(f.window.findChildren<QLabel *>().size(), 44);
    QCOMPARE(f.window.findChildren<QPushButton *>().size(), 17);
}

void TestWidgetForm::everyTextIsTranslatedInContextWidget()
{
    MarkingTranslator translator;
    QCoreApplication::installTranslator(&translator);
    FormWindow f;
    QCoreApplication::removeTranslator(&translator);

    QCOMPARE(f.window.windowTitle(), QStringLiteral("[DVS上位机软件]"));
    QCOMPARE(f.ui.groupBox->title(), QStringLiteral("[实时状态]"));
    QCOMPARE(f.ui.groupBox_2->title(), QStringLiteral("[参数设置]"));
    QCOMPARE(f.ui.label_13->text(), QStringLiteral("[TextLabel]"));
    for (QPushButton *b : f.window.findChildren<QPushButton *>())
        QVERIFY2(b->text().startsWith('[') && b->text().endsWith(']'), qPrintable(b->objectName()));
    for (QLabel *l : f.window.findChildren<QLabel *>())
        QVERIFY2(
            l->text().isEmpty() || (l->text().startsWith('[') && l->text().endsWith(']')), qPrintable(l->objectName()));
}

void TestWidgetForm::windowBuildsAndDeletesItsForm()
{
    // The real window carries the same form; its children go with it.
    QPointer<QLabel> label;
    {
        dvs::Session session;
        dvs::applyPanelLook();
        Widget w(session.panelParts());
        QCOMPARE(w.objectName(), QStringLiteral("Widget"));
        QCOMPARE(w.windowTitle(), QStringLiteral("DVS上位机软件"));
        label = w.findChild<QLabel *>(QStringLiteral("label_26"));
        QVERIFY(label);
    }
    QVERIFY(label.isNull());
}

QTEST_MAIN(TestWidgetForm)
#include "tst_widgetform.moc"
