// The trend chart window: a known series drawn where it belongs, its span,
// pause, zoom, legend and picture, and its life beside the panel.
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QDateTime>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <qwt_legend.h>
#include <qwt_legend_label.h>
#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_zoomer.h>
#include <qwt_scale_div.h>

#include "chart/trendwindow.h"
#include "tests/support/frames.h"
#include "uikit/messagetext.h"
#include "tests/panel/panelfixture.h"
#include "tests/support/filesizelimit.h"

#include <optional>
#include <random>

#include "alarms/alarmengine.h"
#include "alarms/alarmspans.h"

using dvs::StatusField;

namespace {

// Ten minutes of frames up to now, a second apart: the laser current at 100 mA,
// every other reading at 0.
void feedTenMinutes(dvs::TrendHistory *history)
{
    dvs::StatusReadings values {};
    values[size_t(StatusField::LaserCurrent)] = 100;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (qint64 t = now - 600'000; t <= now; t += 1000)
        history->append(t, values);
}

// A chart of those ten minutes, shown.
struct TenMinuteChart {
    TenMinuteChart()
    {
        feedTenMinutes(&history);
        window = std::make_unique<dvs::TrendWindow>(&history);
        window->showAndRaise();
    }
    dvs::TrendHistory history;
    std::unique_ptr<dvs::TrendWindow> window;
};

using dvs::testing::statusFrame;

// At the 1-minute span a running chart redraws once a pixel column fills,
// at least every 0.6 s (a canvas is at least 100 columns wide), and its
// timer, coarse, runs out within 5 % of that: a redraw still running comes
// before a precise timer of this length.
const int kMinuteSpanRedrawBoundMs = 700;

// The live view is a whole number of pixel columns of whole milliseconds:
// its span differs from the one chosen by less than a column.
bool spanWithinAColumn(const dvs::TrendWindow *window, qint64 shownMs, int span)
{
    const qint64 off = qAbs(shownMs - dvs::TrendWindow::kSpansMs[span]);
    if (off < window->columnMs())
        return true;
    qWarning("span %lld ms shown for %lld ms, columns of %lld ms", shownMs, dvs::TrendWindow::kSpansMs[span],
        window->columnMs());
    return false;
}

} // namespace

class TestTrendWindow : public QObject
{
    Q_OBJECT

private slots:
    void knownSeriesDrawsWhereItShould();
    void spanPauseAndZoom();
    void legendShowsAndHidesACurve();
    void everyLegendEntryInSight_data();
    void everyLegendEntryInSight();
    void savesThePicture();
    void failedPictureLeavesNothingAndSaysWhy_data();
    void failedPictureLeavesNothingAndSaysWhy();
    void opensHidesAndClosesWithThePanel();
    void gapsAndTheTimeBeforeTheFirstFrameStayEmpty();
    void canvasesShareTheirEdges_data();
    void canvasesShareTheirEdges();
    void movedPictureEqualsAWholeRedraw_data();
    void movedPictureEqualsAWholeRedraw();
};

void TestTrendWindow::knownSeriesDrawsWhereItShould()
{
    dvs::TrendHistory history;
    feedTenMinutes(&history);
    dvs::TrendWindow window(&history);
    window.showAndRaise();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.redraw();

    QwtPlot *plot = window.plot(0); // drive currents
    QwtPlotCurve *laser = window.curve(StatusField::LaserCurrent);
    QCOMPARE(laser->plot(), plot);
    QCOMPARE(laser->title().text(), QStringLiteral("Unl激光器电流"));
    const QImage image = plot->canvas()->grab().toImage();
    const QColor ink = laser->pen().color();
    // The 100 mA line: the row where the y axis maps 100, across the canvas.
    const int row = qRound(plot->transform(QwtPlot::yLeft, 100));
    auto inkInRow = [&](int y) {
        int count = 0;
        for (int x = 0; x < image.width(); ++x) {
            for (int dy = -1; dy <= 1; ++dy) {
                if (y + dy >= 0 && y + dy < image.height() && image.pixelColor(x, y + dy) == ink) {
                    ++count;
                    break;
                }
            }
        }
        return count;
    };
    QVERIFY2(inkInRow(row) > image.width() * 8 / 10, qPrintable(QString::number(inkInRow(row))));
    // Halfway down to zero: none of the laser's colour.
    QCOMPARE(inkInRow(qRound(plot->transform(QwtPlot::yLeft, 50))), 0);
    // The time axis ends at now and reaches ten minutes back.
    const QwtScaleDiv &x = plot->axisScaleDiv(QwtPlot::xBottom);
    QVERIFY(qAbs(x.upperBound() - QDateTime::currentMSecsSinceEpoch()) < 5000);
    QVERIFY(spanWithinAColumn(&window, qint64(x.upperBound() - x.lowerBound()), 1));
}

void TestTrendWindow::spanPauseAndZoom()
{
    dvs::TrendHistory history;
    feedTenMinutes(&history);
    dvs::TrendWindow window(&history);
    window.showAndRaise();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *spanBox = window.findChild<QComboBox *>(QStringLiteral("spanBox"));
    QVERIFY(spanBox);
    QCOMPARE(spanBox->count(), 4);
    QCOMPARE(spanBox->currentIndex(), 1);

    auto spanOf = [&](int plot) {
        const QwtScaleDiv &x = window.plot(plot)->axisScaleDiv(QwtPlot::xBottom);
        return qint64(x.upperBound() - x.lowerBound());
    };
    window.setSpan(2);
    for (int p = 0; p < dvs::TrendWindow::kPlotCount; ++p)
        QVERIFY(spanWithinAColumn(&window, spanOf(p), 2));

    // Paused: no redraw however long; the history goes on. Shown at the
    // 1-minute span, where a running chart redraws at least every 0.6 s.
    window.setSpan(0);
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("pauseButton")), Qt::LeftButton);
    QVERIFY(window.isPaused());
    const qint64 redraws = window.redrawCount();
    const qint64 frames = history.frameCount();
    feedTenMinutes(&history);
    QVERIFY(runTimersDueWithin(kMinuteSpanRedrawBoundMs));
    QCOMPARE(window.redrawCount(), redraws);
    QVERIFY(history.frameCount() > frames);
    window.setPaused(false);
    QTRY_VERIFY(window.redrawCount() > redraws);
    window.setSpan(2);

    // A rectangle on the temperatures: its time for all four plots.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const QRectF rect(double(now - 120'000), -1, 60'000, 2);
    auto *zoomer = window.plot(1)->canvas()->findChild<QwtPlotZoomer *>();
    QVERIFY(zoomer);
    zoomer->zoom(rect);
    QVERIFY(window.isZoomed());
    for (int p = 0; p < dvs::TrendWindow::kPlotCount; ++p)
        QCOMPARE(spanOf(p), qint64(60'000));
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("resetZoomButton")), Qt::LeftButton);
    QVERIFY(!window.isZoomed());
    QVERIFY(spanWithinAColumn(&window, spanOf(0), 2));
}

void TestTrendWindow::legendShowsAndHidesACurve()
{
    dvs::TrendHistory history;
    dvs::TrendWindow window(&history);
    window.showAndRaise();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QwtPlotCurve *curve = window.curve(StatusField::ModuleTemperature);
    auto *legend = window.findChild<QwtLegend *>(QStringLiteral("legend1")); // beside the temperatures
    QVERIFY(legend);
    auto *label = qobject_cast<QwtLegendLabel *>(legend->legendWidget(curve->plot()->itemToInfo(curve)));
    QVERIFY(label);
    QCOMPARE(label->data().title().text(), QStringLiteral("模块温度"));
    QVERIFY(label->isChecked() && curve->isVisible());
    QTest::mouseClick(label, Qt::LeftButton);
    QVERIFY(!curve->isVisible());
    QTest::mouseClick(label, Qt::LeftButton);
    QVERIFY(curve->isVisible());
    // Every reading has its curve, each in one plot.
    for (int i = 0; i < dvs::kStatusFieldCount; ++i)
        QVERIFY(window.curve(StatusField(i)) && window.curve(StatusField(i))->plot());
}

void TestTrendWindow::everyLegendEntryInSight_data()
{
    QTest::addColumn<bool>("smallest");
    QTest::newRow("opening size") << false;
    QTest::newRow("smallest size") << true;
}

// Each legend shows all its entries whole, with no scroll bar to hide one
// (an alarm on the sixth temperature went unseen): at the size the window
// opens at and at its smallest, which still fits a screen of 800 x 600.
void TestTrendWindow::everyLegendEntryInSight()
{
    QFETCH(bool, smallest);
    dvs::TrendHistory history;
    dvs::TrendWindow window(&history);
    window.showAndRaise();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QSize size = smallest ? window.minimumSizeHint() : window.size();
    // Room for a window frame and a panel of the desktop on 800 x 600.
    QVERIFY2(!smallest || QSize(800, 600 - 40).expandedTo(size) == QSize(800, 560),
        qPrintable(QStringLiteral("the smallest window is %1 x %2").arg(size.width()).arg(size.height())));
    window.resize(size);
    QTRY_COMPARE(window.size(), size);
    const QList<QwtLegend *> legends = window.findChildren<QwtLegend *>();
    QCOMPARE(legends.size(), dvs::TrendWindow::kPlotCount);
    int entries = 0;
    for (QwtLegend *legend : legends) {
        QWidget *viewport = legend->contentsWidget()->parentWidget();
        for (QwtLegendLabel *label : legend->findChildren<QwtLegendLabel *>()) {
            ++entries;
            const QRect shown(label->mapTo(viewport, QPoint(0, 0)), label->size());
            QVERIFY2(viewport->rect().contains(shown) && label->isVisibleTo(&window),
                qPrintable(QStringLiteral("%1: %2 at %3,%4 %5 x %6 out of %7 x %8")
                               .arg(legend->objectName(), label->data().title().text())
                               .arg(shown.x())
                               .arg(shown.y())
                               .arg(shown.width())
                               .arg(shown.height())
                               .arg(viewport->width())
                               .arg(viewport->height())));
            // The whole caption, not cut short.
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->data().title().text()));
        }
    }
    QCOMPARE(entries, dvs::kStatusFieldCount);
}

void TestTrendWindow::savesThePicture()
{
    dvs::TrendHistory history;
    feedTenMinutes(&history);
    dvs::TrendWindow window(&history);
    window.showAndRaise();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTemporaryDir dir;
    const QString path = dir.filePath("trend.png");
    QVERIFY(window.saveImage(path));
    QImage image(path);
    QVERIFY(!image.isNull());
    QVERIFY(image.width() > 500 && image.height() > 400);
}

void TestTrendWindow::failedPictureLeavesNothingAndSaysWhy_data()
{
    QTest::addColumn<QString>("where");    // in the temporary folder
    QTest::addColumn<qint64>("sizeLimit"); // the largest file the process may write; 0: none
    QTest::newRow("missing folder") << QStringLiteral("no-such-folder/trend.png") << qint64(0);
    QTest::newRow("a file where the folder should be") << QStringLiteral("plain-file/trend.png") << qint64(0);
    // The medium fills up after 4 KiB, in the middle of the picture.
    QTest::newRow("write fails midway") << QStringLiteral("trend.png") << qint64(4096);
}

void TestTrendWindow::failedPictureLeavesNothingAndSaysWhy()
{
    QFETCH(QString, where);
    QFETCH(qint64, sizeLimit);
    TenMinuteChart chart;
    dvs::TrendWindow &window = *chart.window;
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTemporaryDir dir;
    QFile plain(dir.filePath("plain-file"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString path = dir.filePath(where);
    QString reason;
    {
        std::optional<FileSizeLimit> limit;
        if (sizeLimit > 0)
            limit.emplace(rlim_t(sizeLimit));
        QVERIFY(!window.saveImage(path, &reason));
        QVERIFY(!reason.isEmpty());
        window.saveImageAs(path);
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList {"plain-file"});
    QCOMPARE(QFileInfo(dir.filePath("plain-file")).size(), qint64(0));
    auto *box = window.findChild<QMessageBox *>(QStringLiteral("saveImageFailure"));
    QVERIFY(box && box->isVisible());
    QVERIFY(dvs::plainMessage(box->text()).contains(QDir::toNativeSeparators(path)));
    QCOMPARE(dvs::plainMessage(box->informativeText()), reason);
    box->close();
}

void TestTrendWindow::opensHidesAndClosesWithThePanel()
{
    PanelFixture f;
    QVERIFY(f.openPort());
    // Collected before the chart was ever opened.
    f.module.write(statusFrame());
    const dvs::TrendHistory *history = f.session.history();
    QTRY_COMPARE(history->frameCount(), 1);
    QVERIFY(!f.window->findChild<dvs::TrendWindow *>());

    f.click("trendButton");
    auto *chart = f.window->findChild<dvs::TrendWindow *>();
    QVERIFY(chart);
    QVERIFY(chart->isVisible() && chart->isWindow());
    f.click("trendButton"); // a second press: the same window
    QCOMPARE(f.window->findChildren<dvs::TrendWindow *>().size(), 1);
    QTRY_VERIFY(chart->redrawCount() > 0);

    // Closed: no redraws, the history goes on. Closed at the 1-minute span,
    // where an open chart redraws at least every 0.6 s.
    chart->setSpan(0);
    chart->close();
    const qint64 redraws = chart->redrawCount();
    f.module.write(statusFrame());
    QTRY_COMPARE(history->frameCount(), 2);
    QVERIFY(runTimersDueWithin(kMinuteSpanRedrawBoundMs));
    QCOMPARE(chart->redrawCount(), redraws);

    // Open again, then the panel closes: the chart with it.
    f.click("trendButton");
    QVERIFY(chart->isVisible());
    f.window->close();
    QVERIFY(!chart->isVisible());
    QPointer<dvs::TrendWindow> gone(chart);
    f.window.reset();
    QVERIFY(gone.isNull());
}

// The laser current at 100 mA once a second from 50 s to 35 s ago, nothing
// for 20 s (the auto refresh paused), then again until now, and one single
// refresh alone: at the 1 min span the canvas shows the two runs and the dot,
// nothing before the first frame and nothing in the pause.
void TestTrendWindow::gapsAndTheTimeBeforeTheFirstFrameStayEmpty()
{
    dvs::TrendHistory history;
    dvs::StatusReadings values {};
    values[size_t(StatusField::LaserCurrent)] = 100;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (qint64 t = now - 50'000; t <= now - 35'000; t += 1000)
        history.append(t, values);
    history.append(now - 25'000, values);
    for (qint64 t = now - 15'000; t <= now; t += 1000)
        history.append(t, values);
    dvs::TrendWindow window(&history);
    window.showAndRaise();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.setPaused(true);
    window.setSpan(0);

    QwtPlot *plot = window.plot(0);
    const QImage image = plot->canvas()->grab().toImage();
    const QColor ink = window.curve(StatusField::LaserCurrent)->pen().color();
    const int row = qRound(plot->transform(QwtPlot::yLeft, 100));
    // Columns of the laser's colour around the 100 mA row between two times.
    auto inkBetween = [&](qint64 fromAgo, qint64 toAgo) {
        const int left = qRound(plot->transform(QwtPlot::xBottom, double(now - fromAgo)));
        const int right = qRound(plot->transform(QwtPlot::xBottom, double(now - toAgo)));
        int count = 0;
        for (int x = qMax(0, left); x <= qMin(image.width() - 1, right); ++x) {
            for (int y = qMax(0, row - 2); y <= qMin(image.height() - 1, row + 2); ++y) {
                if (image.pixelColor(x, y) == ink) {
                    ++count;
                    break;
                }
            }
        }
        return count;
    };
    const int perSecond =
        qRound(plot->transform(QwtPlot::xBottom, double(now)) - plot->transform(QwtPlot::xBottom, double(now - 1000)));
    QVERIFY(perSecond >= 5);
    QCOMPARE(inkBetween(59'000, 51'000), 0);                        // before the first frame
    QCOMPARE(inkBetween(34'000, 26'000), 0);                        // the pause, up to the lone frame
    QCOMPARE(inkBetween(24'000, 16'000), 0);                        // and after it
    QVERIFY(inkBetween(49'000, 36'000) >= 13 * perSecond * 9 / 10); // the runs are drawn
    QVERIFY(inkBetween(14'000, 1000) >= 13 * perSecond * 9 / 10);
    QVERIFY(inkBetween(25'500, 24'500) > 0); // the lone frame as a dot
}

void TestTrendWindow::canvasesShareTheirEdges_data()
{
    QTest::addColumn<int>("span");
    QTest::addColumn<qint64>("zoomMs"); // 0: the live view
    for (int span = 0; span < dvs::TrendWindow::kSpanCount; ++span)
        QTest::addRow("span %d", span) << span << qint64(0);
    // Zoomed to views that end on a whole minute, ten seconds and second,
    // where a tick label sits at the right end of the time axis.
    for (qint64 zoom : {qint64(600'000), qint64(60'000), qint64(10'000), qint64(1'000), qint64(250)})
        QTest::addRow("zoomed to %lld ms", zoom) << 1 << zoom;
}

// The four plots stand on one time axis: their canvases begin and end at the
// same x, so that a time stands at one x in every plot.
void TestTrendWindow::canvasesShareTheirEdges()
{
    QFETCH(int, span);
    QFETCH(qint64, zoomMs);
    TenMinuteChart chart;
    dvs::TrendWindow &window = *chart.window;
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.setSpan(span);
    if (zoomMs > 0) {
        const qint64 end = (QDateTime::currentMSecsSinceEpoch() - 120'000) / 60'000 * 60'000;
        auto *zoomer = window.plot(2)->canvas()->findChild<QwtPlotZoomer *>();
        zoomer->zoom(QRectF(double(end - zoomMs), -1, double(zoomMs), 2));
    }
    // At the smallest height the lowest plot, which gives room to the time
    // axis, is too short for its value axis's title in one line.
    const int lowest = window.minimumSizeHint().height();
    for (const QSize size : {QSize(1000, 760), QSize(640, 760), QSize(1500, 760), QSize(1000, lowest)}) {
        const int width = size.width();
        window.resize(size);
        QApplication::processEvents();
        window.redraw();
        QApplication::processEvents();
        auto edges = [&](int p) {
            QWidget *canvas = window.plot(p)->canvas();
            const QPoint left = canvas->mapTo(&window, QPoint(0, 0));
            return qMakePair(left.x(), left.x() + canvas->width());
        };
        // A time stands at one x in every plot.
        const QwtScaleDiv &time = window.plot(0)->axisScaleDiv(QwtPlot::xBottom);
        auto xOf = [&](int p, double t) {
            return window.plot(p)->canvas()->mapTo(&window, QPoint(0, 0)).x() +
                window.plot(p)->transform(QwtPlot::xBottom, t);
        };
        for (int p = 1; p < dvs::TrendWindow::kPlotCount; ++p) {
            for (double t : {time.lowerBound(), time.upperBound(), (time.lowerBound() + time.upperBound()) / 2})
                QVERIFY2(qAbs(xOf(p, t) - xOf(0, t)) < 0.5,
                    qPrintable(QStringLiteral("%1 x %5: plot %2 at %3, plot 0 at %4")
                                   .arg(width)
                                   .arg(p)
                                   .arg(xOf(p, t))
                                   .arg(xOf(0, t))
                                   .arg(size.height())));
            QVERIFY2(edges(p) == edges(0),
                qPrintable(QStringLiteral("%1 x %7: plot %2 spans %3..%4, plot 0 %5..%6")
                               .arg(width)
                               .arg(p)
                               .arg(edges(p).first)
                               .arg(edges(p).second)
                               .arg(edges(0).first)
                               .arg(edges(0).second)
                               .arg(size.height())));
        }
    }
}

QTEST_MAIN(TestTrendWindow)
// A live chart moves its pictures on and draws only the new columns; after
// several moves each canvas must show what a whole redraw of the same view
// draws, pixel for pixel: curves of noisy readings, a lone frame's dot, the
// value grid's dots and the limits drawn over the picture.
namespace {
// A moved picture equals a whole redraw pixel for pixel, but for the newest
// column (the frame, and a pixel right of it): at the longer spans a bucket
// of the history that began in it takes frames until it closes, after the
// move drew it (the next move draws that column again).
const int kSeamColumns = 3;
const int kSeamPixels = 8;
// And for the columns at the left edge: a whole redraw starts its lines
// left of the canvas, and Qt draws the first pixels of a line next to a
// device edge a pixel or two differently; the moved picture drew those
// columns when they were inside the canvas. A steep line into the view (a
// lone frame far out) then differs there by some pixels.
const int kLeftEdgeColumns = 3;
} // namespace

void TestTrendWindow::movedPictureEqualsAWholeRedraw_data()
{
    QTest::addColumn<int>("span");
    QTest::addColumn<bool>("arriving"); // frames come as the view moves, else they are there before
    QTest::newRow("1 min, frames there") << 0 << false;
    QTest::newRow("1 min, frames arriving") << 0 << true;
    QTest::newRow("10 min, frames arriving") << 1 << true;
}

void TestTrendWindow::movedPictureEqualsAWholeRedraw()
{
    QFETCH(int, span);
    QFETCH(bool, arriving);
    dvs::TrendHistory history;
    std::mt19937 random(17);
    std::uniform_real_distribution<double> noise(-8, 8);
    qint64 frames = 0;
    auto append = [&](qint64 t) {
        dvs::StatusReadings values {};
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = 50 + double(i) + noise(random);
        // Now and then one frame far out, alone in its column.
        if (++frames % 997 == 0)
            values[0] = 95;
        history.append(t, values);
    };
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 spanMs = dvs::TrendWindow::kSpansMs[span];
    for (qint64 t = now - 2 * spanMs; t < (arriving ? now : now + 120'000); t += spanMs / 6000)
        append(t);
    QTimer feed;
    QObject::connect(&feed, &QTimer::timeout, [&] { append(QDateTime::currentMSecsSinceEpoch()); });
    if (arriving)
        feed.start(5);

    dvs::AlarmEngine engine;
    dvs::AlarmLimits limits {};
    limits[size_t(StatusField::LaserCurrent)].hi = 60;
    limits[size_t(StatusField::LaserTemperature)].lo = 45;
    engine.setLimits(limits);
    dvs::AlarmSpans spans;
    dvs::TrendWindow window(&history);
    window.setAlarms(&engine, &spans);
    window.setSpan(span);
    // Tall enough that no value axis's title wraps: the four time axes are
    // then equally wide, and every plot moves.
    window.resize(1000, 1000);
    window.showAndRaise();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Three moves in a row with no whole redraw among them (the first
    // pictures are whole, and so is one after the layout settles).
    qint64 moves = 0, redraws = window.redrawCount(), whole = window.wholeRedrawCount();
    auto movedThrice = [&] {
        if (window.redrawCount() != redraws) {
            moves = window.wholeRedrawCount() == whole ? moves + window.redrawCount() - redraws : 0;
            redraws = window.redrawCount();
            whole = window.wholeRedrawCount();
        }
        return moves >= 3;
    };
    QTRY_VERIFY_WITH_TIMEOUT(movedThrice(), 60'000);
    feed.stop();

    std::array<QImage, dvs::TrendWindow::kPlotCount> moved;
    for (int p = 0; p < dvs::TrendWindow::kPlotCount; ++p)
        moved[size_t(p)] = window.plot(p)->canvas()->grab().toImage();
    window.redraw();
    for (int p = 0; p < dvs::TrendWindow::kPlotCount; ++p) {
        const QImage redrawn = window.plot(p)->canvas()->grab().toImage();
        QCOMPARE(redrawn.size(), moved[size_t(p)].size());
        const int seams = redrawn.width() - kSeamColumns;
        int differ = 0;
        QPoint farthest(redrawn.width(), 0);
        for (int y = 0; y < redrawn.height(); ++y) {
            for (int x = kLeftEdgeColumns; x < redrawn.width(); ++x) {
                if (redrawn.pixel(x, y) != moved[size_t(p)].pixel(x, y)) {
                    ++differ;
                    if (x < farthest.x())
                        farthest = QPoint(x, y);
                }
            }
        }
        QVERIFY2(differ <= kSeamPixels && farthest.x() >= seams,
            qPrintable(QStringLiteral("plot %1: %2 pixels differ, the leftmost at (%3, %4) of %5 x %6")
                           .arg(p)
                           .arg(differ)
                           .arg(farthest.x())
                           .arg(farthest.y())
                           .arg(redrawn.width())
                           .arg(redrawn.height())));
    }
}

#include "tst_trendwindow.moc"
