// The trend chart window: a known series drawn where it belongs, its span,
// pause, zoom, legend and picture, and its life beside the panel.
#include <QComboBox>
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
#include "tests/panel/panelfixture.h"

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

using dvs::testing::statusFrame;

} // namespace

class TestTrendWindow : public QObject
{
    Q_OBJECT

private slots:
    void knownSeriesDrawsWhereItShould();
    void spanPauseAndZoom();
    void legendShowsAndHidesACurve();
    void savesThePicture();
    void opensHidesAndClosesWithThePanel();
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
    QCOMPARE(qint64(x.upperBound() - x.lowerBound()), dvs::TrendWindow::kSpansMs[1]);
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
        QCOMPARE(spanOf(p), dvs::TrendWindow::kSpansMs[2]);

    // Paused: no redraw however long; the history goes on. Shown at the
    // 1-minute span, where a running chart redraws every 0.1 s (its canvas
    // is wider than 600 px: a column fills in under 0.1 s).
    window.setSpan(0);
    QVERIFY(window.plot(0)->canvas()->width() >= 600);
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("pauseButton")), Qt::LeftButton);
    QVERIFY(window.isPaused());
    const qint64 redraws = window.redrawCount();
    const qint64 frames = history.frameCount();
    feedTenMinutes(&history);
    QVERIFY(runTimersDueWithin(3 * dvs::TrendWindow::kMinRedrawIntervalMs));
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
    QCOMPARE(spanOf(0), dvs::TrendWindow::kSpansMs[2]);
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
    QVERIFY(!window.saveImage(dir.filePath("no-such-folder/trend.png")));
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
    // where an open chart redraws every 0.1 s (a canvas wider than 600 px).
    chart->setSpan(0);
    QVERIFY(chart->plot(0)->canvas()->width() >= 600);
    chart->close();
    const qint64 redraws = chart->redrawCount();
    f.module.write(statusFrame());
    QTRY_COMPARE(history->frameCount(), 2);
    QVERIFY(runTimersDueWithin(3 * dvs::TrendWindow::kMinRedrawIntervalMs));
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

QTEST_MAIN(TestTrendWindow)
#include "tst_trendwindow.moc"
