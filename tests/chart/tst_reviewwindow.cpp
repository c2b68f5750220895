// The review window under the offscreen platform: a recording written with
// the recorder's own rows opened, its one-row spike and its gap drawn, the
// cursors clicked, dragged and moved by the arrows, the readout compared with
// values computed from the file's text, the zoom to the cursors and back, the
// span saved and compared with the original's lines, bad files told.
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_zoneitem.h>
#include <qwt_scale_map.h>

#include "alarms/alarmengine.h"
#include "alarms/alarmjournal.h"
#include "alarms/alarmspans.h"
#include "chart/alarmoverlay.h"
#include "chart/reviewwindow.h"
#include "chart/tracecurve.h"
#include "chart/trendhistory.h"
#include "chart/trendwindow.h"
#include "device/readingtable.h"
#include "record/csvrecorder.h"

namespace {

// Epoch milliseconds of row 0; every row's time, and so every expected position on the time axis,
// is derived from it through timeOf.
const qint64 kStart = 1'797'400'000'000;
// With rows 20 ms apart, 3000 rows cover 60 s of readings; the gap after kGapAfterRow stretches
// the whole recording to about 70 s.
const int kRows = 3000;
// The only row where 500 is added to every reading, so each curve's maximum lies on this row.
const int kSpikeRow = 1234;
const int kGapAfterRow = 2000; // 10 s of silence after it

// Rows are 20 ms apart, and every row after kGapAfterRow is shifted 10 s later. For example, row
// 2000 lands at kStart + 40000 and row 2001 at kStart + 50020, a step of 10020 ms instead of 20.
qint64 timeOf(int row) { return kStart + qint64(row) * 20 + (row > kGapAfterRow ? 10'000 : 0); }

QByteArray recordingText()
{
    // A UTF-8 byte-order mark followed by the recorder's own header row, so the reader is tested
    // against the recorder's exact output.
    QByteArray text = QByteArray("\xEF\xBB\xBF") + dvs::CsvRecorder::headerRow();
    for (int r = 0; r < kRows; ++r) {
        dvs::StatusSample sample;
        // Whole steps of the reading's last decimal, as the module's words decode.
        for (const dvs::ReadingInfo &info : dvs::kReadings) {
            // One unit of the reading's last decimal: with 2 decimals the step is 0.01.
            const double step = std::pow(10.0, -info.decimals);
            // Offsetting each field by ten times its enum value keeps the curves apart; the sine
            // adds slow variation. For field 3 at row 0 the value is 30, and at the spike row it
            // is about 500 higher.
            const double value = 10 * int(info.field) + std::sin(r / 50.0) + (r == kSpikeRow ? 500 : 0);
            // Rounding to whole steps makes the value printable exactly at the reading's decimals,
            // so comparisons with the file's text can be exact.
            sample.values[size_t(info.field)] = std::round(value / step) * step;
        }
        // A fixed +8 h offset, the same zone the other chart tests use, so the written time-of-day
        // does not depend on the machine's zone.
        sample.received = QDateTime::fromMSecsSinceEpoch(timeOf(r), Qt::OffsetFromUTC, 8 * 3600);
        text += dvs::CsvRecorder::row(sample);
    }
    return text;
}

// The file's lines and values read with QString: apart from the reader.
struct FileRows {
    // Filled once by initTestCase; the tests below compare the window's output against these lines
    // rather than against the window's own parsing.
    QList<QByteArray> lines; // without line ends; lines[0] the header
    double value(int row, dvs::StatusField field) const
    {
        // Row r is lines[r + 1] because lines[0] is the header, and column field + 1 because the
        // first column is the row's time.
        return QString::fromUtf8(lines.at(row + 1)).split(',').at(int(field) + 1).toDouble();
    }
};

// Finds a column by its header caption, so the checks hold whatever order the table uses.
int columnOf(const QTableWidget *table, const QString &caption)
{
    for (int c = 0; c < table->columnCount(); ++c) {
        if (table->horizontalHeaderItem(c)->text() == caption)
            return c;
    }
    // No column has that caption; callers that pass -1 on to item() would fail at that point.
    return -1;
}

} // namespace

class TestReviewWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void drawsTheSpikeAndTheGap();
    void clicksDragsAndArrowsMoveTheCursors();
    void readoutMatchesTheFile();
    void zoomsToTheCursorsAndBack();
    void savedSpanIsTheOriginalsLines();
    void badFileIsToldWithItsLine();
    void alarmsDrawnAsTheLiveChartDrawsThem();
    void alarmsOfTheJournalOfTheRecordingsPeriod();
    void trendWindowHandsOnDroppedFiles();

private:
    // Holds rec.csv and every file the tests write (cut.csv, bad.csv, review.png); all are removed
    // when the test object is destroyed.
    QTemporaryDir m_dir;
    QString m_path;
    FileRows m_file;
};

void TestReviewWindow::initTestCase()
{
    // Written once for all test functions; each test opens the same file in a fresh window.
    m_path = m_dir.filePath(QStringLiteral("rec.csv"));
    QFile file(m_path);
    const QByteArray text = recordingText();
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
    // Splitting on '\n' leaves each line's trailing '\r' and one empty element after the final
    // line end.
    m_file.lines = text.split('\n');
    for (QByteArray &line : m_file.lines)
        line.chop(1);          // "\r"
    // The empty element got chopped too; it is dropped here so that lines.size() is the header
    // plus kRows.
    m_file.lines.removeLast(); // after the last line end
}

void TestReviewWindow::drawsTheSpikeAndTheGap()
{
    dvs::ReviewWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY2(window.load({m_path}), qPrintable(window.lastError()));
    QCOMPARE(window.recording().size(), kRows);
    // The view opens at the first row's time, not at a rounded tick.
    QCOMPARE(window.viewFrom(), kStart);
    for (const dvs::ReadingInfo &info : dvs::kReadings) {
        const dvs::TraceCurve *curve = window.curve(info.field);
        double top = -1e9;
        // Scans the reduced samples actually handed to the curve, so the spike must survive the
        // reduction.
        for (size_t i = 0; i < curve->dataSize(); ++i)
            top = std::max(top, curve->sample(i).y());
        // The one-row spike, at a column per pixel over 3000 rows.
        QCOMPARE(top, double(float(m_file.value(kSpikeRow, info.field)))); // kept as float
        // Fewer samples than rows shows that the curve is reduced to pixel columns, yet the check
        // above shows the maximum is kept.
        QVERIFY(curve->dataSize() < size_t(kRows));
        // One break in the curve: where the 10 s of silence are.
        QCOMPARE(curve->runStarts().size(), 1);
        const double before = curve->sample(size_t(curve->runStarts().at(0) - 1)).x();
        const double after = curve->sample(size_t(curve->runStarts().at(0))).x();
        // The sample before the break is at or just after row 2000 (1 ms slack), and the one after
        // it is at most two rows (40 ms) before row 2001.
        QVERIFY(before <= timeOf(kGapAfterRow) + 1 && after >= timeOf(kGapAfterRow + 1) - 40);
    }
}

void TestReviewWindow::clicksDragsAndArrowsMoveTheCursors()
{
    dvs::ReviewWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.load({m_path}));
    QwtPlot *plot = window.plot(1);
    QWidget *canvas = plot->canvas();
    // Maps the bottom axis of plot 1 to canvas pixels; xOf turns a row's time into the x a click
    // must use.
    const QwtScaleMap map = plot->canvasMap(QwtPlot::xBottom);
    const auto xOf = [&](int row) { return qRound(map.transform(double(timeOf(row)))); };

    // A click away from both cursors places the active one (A) there.
    const int x = xOf(500);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(x, 40));
    const int placed = window.cursorRow(0);
    // Several rows share a pixel, so the placed row is checked only to within one pixel of the
    // click.
    QVERIFY2(std::abs(xOf(placed) - x) <= 1, qPrintable(QString::number(placed)));
    // A press on B's line takes B, and a drag moves it.
    const int fromB = window.cursorRow(1);
    // Pressing 2 px beside B's line still grabs B and makes it the active cursor.
    QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(xOf(fromB) + 2, 40));
    QCOMPARE(window.activeCursor(), 1);
    // A move that carries the held left button, as during a drag, delivered directly to the
    // canvas.
    QMouseEvent move(QEvent::MouseMove, QPointF(xOf(2600), 40), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &move);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(xOf(2600), 40));
    QVERIFY(std::abs(xOf(window.cursorRow(1)) - xOf(2600)) <= 1);
    // Dragging B leaves A where the click put it.
    QCOMPARE(window.cursorRow(0), placed);
    // The arrows move the active cursor one row at a time.
    const int b = window.cursorRow(1);
    QTest::keyClick(&window, Qt::Key_Left);
    QTest::keyClick(&window, Qt::Key_Left);
    QTest::keyClick(&window, Qt::Key_Right);
    // Two steps left and one right give a net move of one row, applied only to the active cursor
    // B.
    QCOMPARE(window.cursorRow(1), b - 1);
    QCOMPARE(window.cursorRow(0), placed);
    // Never past the ends.
    window.setActiveCursor(0);
    // With A at row 0, a further Left must clamp instead of wrapping or going negative.
    window.setCursorRow(0, 0);
    QTest::keyClick(&window, Qt::Key_Left);
    QCOMPARE(window.cursorRow(0), 0);
}

void TestReviewWindow::readoutMatchesTheFile()
{
    dvs::ReviewWindow window;
    window.show();
    QVERIFY(window.load({m_path}));
    // Across the spike and the gap.
    const int a = 2900, b = 100; // whole blocks of rows between them
    window.setCursorRow(0, a);
    window.setCursorRow(1, b);
    const auto *times = window.findChild<QLabel *>(QStringLiteral("cursorTimes"));
    QVERIFY(times->text().contains(QStringLiteral("Δt = %1 s").arg(double(timeOf(b) - timeOf(a)) / 1000, 0, 'f', 3)));
    // The first 23 characters of row a's line, from its time column, with 'T' replaced by a space,
    // must appear in the time label.
    QVERIFY(times->text().contains(QString::fromUtf8(m_file.lines.at(a + 1).left(23)).replace('T', ' ')));
    const auto *table = window.findChild<QTableWidget *>(QStringLiteral("cursorTable"));
    QCOMPARE(table->rowCount(), dvs::kStatusFieldCount);
    const int atA = columnOf(table, QStringLiteral("A 处")), delta = columnOf(table, QStringLiteral("Δ (B−A)"));
    const int low = columnOf(table, QStringLiteral("最小")), high = columnOf(table, QStringLiteral("最大"));
    const int mean = columnOf(table, QStringLiteral("平均"));
    for (int r = 0; r < table->rowCount(); ++r) {
        // Each table row keeps its field in column 0's UserRole, so the test does not rely on row
        // order.
        const auto field = dvs::StatusField(table->item(r, 0)->data(Qt::UserRole).toInt());
        const int decimals = dvs::readingInfo(field).decimals;
        double lo = 1e9, hi = -1e9, sum = 0;
        // The statistics run over rows b..a inclusive (2801 rows, the spike included), computed
        // here from the file's text.
        for (int row = b; row <= a; ++row) {
            const double v = m_file.value(row, field);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            sum += v;
        }
        const auto cell = [&](int c) { return table->item(r, c)->text().toDouble(); };
        // Δ is the difference of two values that are each shown rounded; half a last digit plus a
        // small epsilon allows for that, e.g. 0.005 + 1e-9 at 2 decimals.
        const double tolerance = std::pow(10.0, -decimals) / 2 + 1e-9;
        QCOMPARE(cell(atA), m_file.value(a, field));
        QVERIFY(std::abs(cell(delta) - (m_file.value(b, field) - m_file.value(a, field))) <= tolerance);
        QCOMPARE(cell(low), lo);
        QCOMPARE(cell(high), hi); // the spike's row
        // The mean is allowed two digits finer than the reading's own, e.g. 0.0001 for a 2-decimal
        // reading.
        QVERIFY2(std::abs(cell(mean) - sum / (a - b + 1)) <= std::pow(10.0, -decimals - 2),
            qPrintable(table->item(r, mean)->text()));
    }
    // A hidden curve leaves the readout.
    window.curve(dvs::StatusField::LaserCurrent)->setVisible(false);
    // Moving a cursor makes the readout rebuild; it then leaves out the hidden curve's row.
    window.setCursorRow(0, a + 1);
    QCOMPARE(table->rowCount(), dvs::kStatusFieldCount - 1);
}

void TestReviewWindow::zoomsToTheCursorsAndBack()
{
    dvs::ReviewWindow window;
    window.show();
    QVERIFY(window.load({m_path}));
    // The full view, which zoomBack must restore exactly.
    const qint64 from = window.viewFrom(), to = window.viewTo();
    window.setCursorRow(0, 900);
    window.setCursorRow(1, 300);
    auto *zoom = window.findChild<QPushButton *>(QStringLiteral("zoomToCursorsButton"));
    auto *back = window.findChild<QPushButton *>(QStringLiteral("zoomBackButton"));
    // Back is enabled only while a zoom is in effect.
    QVERIFY(!back->isEnabled());
    QTest::mouseClick(zoom, Qt::LeftButton);
    QCOMPARE(window.viewFrom(), timeOf(300));
    // The view's end is exclusive, so it lies 1 ms past row 900 to include that row.
    QCOMPARE(window.viewTo(), timeOf(900) + 1);
    // Zoomed in, a column holds a row at most: every row of the span drawn.
    QCOMPARE(window.curve(dvs::StatusField::ModuleTemperature)->dataSize(), size_t(601));
    // Plot 3's axis follows the zoom too, so all the plots share one time range.
    QCOMPARE(window.plot(3)->axisScaleDiv(QwtPlot::xBottom).lowerBound(), double(timeOf(300)));
    QVERIFY(back->isEnabled());
    QTest::mouseClick(back, Qt::LeftButton);
    QCOMPARE(window.viewFrom(), from);
    QCOMPARE(window.viewTo(), to);
    QVERIFY(!back->isEnabled());
}

void TestReviewWindow::savedSpanIsTheOriginalsLines()
{
    dvs::ReviewWindow window;
    window.show();
    QVERIFY(window.load({m_path}));
    // A after B again: the saved span still runs from the earlier row to the later one.
    window.setCursorRow(0, 2500); // after the gap
    window.setCursorRow(1, 1900); // before it
    const QString cut = m_dir.filePath(QStringLiteral("cut.csv"));
    QString error;
    QVERIFY2(window.saveSpan(cut, &error), qPrintable(error));
    QFile file(cut);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Built from the original bytes with CRLF endings: the save must copy the lines verbatim,
    // header first, without reformatting values.
    QByteArray expected = m_file.lines.at(0) + "\r\n";
    for (int row = 1900; row <= 2500; ++row)
        expected += m_file.lines.at(row + 1) + "\r\n";
    const QByteArray saved = file.readAll();
    QCOMPARE(saved, expected);
    // The cut opens again, its gap and all.
    dvs::ReviewWindow again;
    again.show();
    QVERIFY2(again.load({cut}), qPrintable(again.lastError()));
    // Rows 1900..2500 make 601, with the gap after row 2000 inside them.
    QCOMPARE(again.recording().size(), 601);
    QCOMPARE(again.curve(dvs::StatusField::RamanPower)->runStarts().size(), 1);
    const QString png = m_dir.filePath(QStringLiteral("review.png"));
    QVERIFY(again.saveImage(png, &error));
    // The image has the size of the plotArea widget.
    QCOMPARE(QImage(png).size(), again.findChild<QWidget *>(QStringLiteral("plotArea"))->size());
}

void TestReviewWindow::badFileIsToldWithItsLine()
{
    QByteArray text = recordingText();
    const int third = text.indexOf('\n', text.indexOf('\n', text.indexOf('\n') + 1) + 1);
    text.insert(third + 1 + 40, "oops"); // into the fourth line's first value
    const QString path = m_dir.filePath(QStringLiteral("bad.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
    file.close();
    dvs::ReviewWindow window;
    window.show();
    // A good recording is loaded first, so the failed load can be checked to leave it in place.
    QVERIFY(window.load({m_path}));
    QVERIFY(!window.load({path}));
    QVERIFY2(window.lastError().contains(QStringLiteral("第 4 行")), qPrintable(window.lastError()));
    QTRY_VERIFY(window.findChild<QMessageBox *>(QStringLiteral("reviewMessage")));
    // What was shown stays.
    QCOMPARE(window.recording().size(), kRows);
    // Overlapping recordings are refused; following ones make one axis.
    QVERIFY(!window.load({m_path, m_path}));
    QVERIFY(window.lastError().contains(QStringLiteral("重叠")));
    // Opened from the trend window: the window stays to tell it.
    QPointer<dvs::ReviewWindow> opened = dvs::ReviewWindow::open({path});
    QVERIFY(opened && opened->isVisible() && opened->recording().isEmpty());
    QTRY_VERIFY(opened->findChild<QMessageBox *>(QStringLiteral("reviewMessage")));
    opened->close();
    // Waits until the QPointer reads null, meaning the closed window has been destroyed.
    QTRY_VERIFY(!opened);
}

void TestReviewWindow::alarmsDrawnAsTheLiveChartDrawsThem()
{
    dvs::ReviewWindow window;
    window.show();
    QVERIFY(window.load({m_path}));
    dvs::AlarmLimits limits {};
    limits[size_t(dvs::StatusField::LaserTemperature)].hi = 90.5;
    dvs::AlarmSpans spans;
    // Builds a transition with only alarm, event, level and time set.
    const auto transition = [](dvs::AlarmEvent event, qint64 t) {
        dvs::AlarmTransition change;
        change.alarm = int(dvs::StatusField::LaserTemperature);
        change.event = event;
        change.level = dvs::AlarmLevel::Hi;
        change.time = QDateTime::fromMSecsSinceEpoch(t);
        return change;
    };
    // Raised at row 500 and cleared at row 700: the spans hold one interval between these times.
    spans.record(transition(dvs::AlarmEvent::Raised, timeOf(500)));
    spans.record(transition(dvs::AlarmEvent::Cleared, timeOf(700)));
    // The review window takes the limits and spans directly, without an engine.
    window.setAlarms(limits, &spans);

    const dvs::TraceCurve *laser = window.curve(dvs::StatusField::LaserTemperature);
    const auto &lines = window.alarmOverlay()->limitLines(dvs::StatusField::LaserTemperature);
    QCOMPARE(lines.size(), 1);
    // The one line comes from the single hi limit.
    QCOMPARE(lines.first()->yValue(), 90.5);
    QCOMPARE(lines.first()->plot(), laser->plot());
    QVector<QwtPlotZoneItem *> shown;
    for (QwtPlotZoneItem *zone : window.alarmOverlay()->zones(dvs::StatusField::LaserTemperature)) {
        if (zone->isVisible())
            shown.append(zone);
    }
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first()->plot(), laser->plot());
    QCOMPARE(shown.first()->interval().minValue(), double(timeOf(500)));
    QCOMPARE(shown.first()->interval().maxValue(), double(timeOf(700)));
    // Zoomed past it: no shading.
    window.setCursorRow(0, 800);
    window.setCursorRow(1, 900);
    window.zoomToCursors();
    for (QwtPlotZoneItem *zone : window.alarmOverlay()->zones(dvs::StatusField::LaserTemperature))
        QVERIFY(!zone->isVisible());
}

// As `dvs-panel --review FILE` builds it: the journal in the default folder,
// written by the journal itself, shades the recording's alarm.
void TestReviewWindow::alarmsOfTheJournalOfTheRecordingsPeriod()
{
    // The default folder is the one the review window reads when no folder is set.
    const QString folder = dvs::AlarmJournal::defaultFolder();
    // Removes the journal when the test leaves this scope, including an early return from a failed
    // QVERIFY.
    const auto removeJournal = qScopeGuard([&] { QDir(folder).removeRecursively(); });
    {
        dvs::AlarmJournal journal(folder);
        dvs::AlarmTransition change;
        change.alarm = int(dvs::StatusField::LaserTemperature);
        change.level = dvs::AlarmLevel::HiHi;
        change.state = dvs::AlarmState::ActiveUnacknowledged;
        // The same +8 h offset as the recording, so the transitions fall on rows 500 and 700.
        change.time = QDateTime::fromMSecsSinceEpoch(timeOf(500), Qt::OffsetFromUTC, 8 * 3600);
        journal.record(change);
        change.event = dvs::AlarmEvent::Cleared;
        change.state = dvs::AlarmState::Normal;
        change.time = QDateTime::fromMSecsSinceEpoch(timeOf(700), Qt::OffsetFromUTC, 8 * 3600);
        journal.record(change);
    } // written on destruction
    // Collects the laser temperature's zones that are currently visible.
    const auto shownZones = [](const dvs::ReviewWindow &window) {
        QVector<QwtPlotZoneItem *> shown;
        for (QwtPlotZoneItem *zone : window.alarmOverlay()->zones(dvs::StatusField::LaserTemperature)) {
            if (zone->isVisible())
                shown.append(zone);
        }
        return shown;
    };
    dvs::ReviewWindow window;
    window.show();
    QVERIFY(window.load({m_path}));
    // Both transitions fall inside the recording's period and are read back from the journal.
    QCOMPARE(window.journalReading().transitions, 2);
    const QVector<QwtPlotZoneItem *> shown = shownZones(window);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first()->plot(), window.curve(dvs::StatusField::LaserTemperature)->plot());
    QCOMPARE(shown.first()->interval().minValue(), double(timeOf(500)));
    QCOMPARE(shown.first()->interval().maxValue(), double(timeOf(700)));
    QVERIFY(shown.first()->brush().color().green() < 128); // an alarm's red, not a warning's amber
    // Another journal's folder, without this alarm: nothing shaded.
    QTemporaryDir empty;
    // Changing the folder makes the window read the journal again.
    window.setJournalFolder(empty.path());
    QCOMPARE(window.journalReading().transitions, 0);
    QVERIFY(shownZones(window).isEmpty());
}

void TestReviewWindow::trendWindowHandsOnDroppedFiles()
{
    dvs::TrendHistory history;
    dvs::TrendWindow trend(&history);
    trend.show();
    QVERIFY(QTest::qWaitForWindowExposed(&trend));
    // Dropping a file onto the trend window must emit recordingsRequested rather than open the
    // file in that window.
    QSignalSpy requested(&trend, &dvs::TrendWindow::recordingsRequested);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(m_path)});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&trend, &enter);
    // The drag must be accepted on enter, or Qt would not deliver the drop.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&trend, &drop);
    QCOMPARE(requested.count(), 1);
    // The signal carries the local paths as a string list.
    QCOMPARE(requested.at(0).at(0).toStringList(), QStringList {m_path});
}

// QTEST_MAIN creates the QApplication that the widgets in these tests need.
QTEST_MAIN(TestReviewWindow)
#include "tst_reviewwindow.moc"
