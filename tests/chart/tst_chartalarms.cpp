// The alarms on the trend chart: each limit a dashed line in its reading's
// colour on that reading's plot, replaced when the limits change and hidden
// with the curve; the time a reading spent in alarm shaded on its plot.
#include <QDateTime>
#include <QtTest>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_zoneitem.h>

#include "alarms/alarmengine.h"
#include "alarms/alarmspans.h"
#include "chart/alarmoverlay.h"
#include "chart/trendwindow.h"

using dvs::StatusField;

namespace {

// Engine time stepped by the test; the wall clock follows it.
struct SteppedClock {
    qint64 ms = 0;
    QDateTime start = QDateTime::currentDateTime().addSecs(-60);
    dvs::AlarmClock clock()
    {
        return {[this] { return ms; }, [this] { return start.addMSecs(ms); }};
    }
};

dvs::StatusSample sample(SteppedClock &clock, double laserTemperature)
{
    dvs::StatusSample s;
    s.values[size_t(StatusField::LaserTemperature)] = laserTemperature;
    s.monotonicMs = clock.ms;
    s.received = clock.start.addMSecs(clock.ms);
    return s;
}

QVector<double> yValues(const QVector<QwtPlotMarker *> &lines)
{
    QVector<double> ys;
    for (const QwtPlotMarker *line : lines)
        ys.append(line->yValue());
    return ys;
}

// A chart with its alarms on an engine of stepped time, the laser
// temperature limited at hi 60 and hihi 70.
struct ChartWithAlarms {
    ChartWithAlarms()
    {
        spans.watch(&engine);
        limits[size_t(StatusField::LaserTemperature)].hi = 60;
        limits[size_t(StatusField::LaserTemperature)].hihi = 70;
    }
    dvs::TrendHistory history;
    dvs::TrendWindow window {&history};
    SteppedClock clock;
    dvs::AlarmEngine engine {clock.clock()};
    dvs::AlarmSpans spans;
    dvs::AlarmLimits limits {};
};

} // namespace

class TestChartAlarms : public QObject
{
    Q_OBJECT

private slots:
    void limitsAreDashedLinesOnTheirPlot();
    void spansInAlarmAreShaded();
};

void TestChartAlarms::limitsAreDashedLinesOnTheirPlot()
{
    ChartWithAlarms f;
    dvs::TrendWindow &window = f.window;
    dvs::AlarmEngine &engine = f.engine;
    dvs::AlarmLimits &limits = f.limits;
    limits[size_t(StatusField::RamanPower)].lo = -35;
    engine.setLimits(limits);
    window.setAlarms(&engine, &f.spans);
    window.showAndRaise();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.redraw();

    dvs::AlarmOverlay *overlay = window.alarmOverlay();
    QwtPlotCurve *laser = window.curve(StatusField::LaserTemperature);
    const auto &lines = overlay->limitLines(StatusField::LaserTemperature);
    QCOMPARE(yValues(lines), (QVector<double> {60, 70}));
    for (QwtPlotMarker *line : lines) {
        QCOMPARE(line->plot(), laser->plot());
        QCOMPARE(line->linePen().style(), Qt::DashLine);
        QCOMPARE(line->linePen().color(), laser->pen().color());
        QVERIFY(line->isVisible());
    }
    QCOMPARE(yValues(overlay->limitLines(StatusField::RamanPower)), (QVector<double> {-35}));
    QCOMPARE(
        overlay->limitLines(StatusField::RamanPower).first()->plot(), window.curve(StatusField::RamanPower)->plot());
    QVERIFY(overlay->limitLines(StatusField::LaserCurrent).isEmpty());

    // The operator changes the limits: the old lines go, the new are drawn.
    limits[size_t(StatusField::LaserTemperature)].hihi.reset();
    limits[size_t(StatusField::LaserTemperature)].hi = 65;
    limits[size_t(StatusField::RamanPower)].lo.reset();
    engine.setLimits(limits);
    QCOMPARE(yValues(overlay->limitLines(StatusField::LaserTemperature)), (QVector<double> {65}));
    QVERIFY(overlay->limitLines(StatusField::RamanPower).isEmpty());
    int markersOnPlot = 0;
    for (QwtPlotItem *item : laser->plot()->itemList(QwtPlotItem::Rtti_PlotMarker))
        markersOnPlot += item->isVisible() ? 1 : 0;
    QCOMPARE(markersOnPlot, 1);

    // A curve hidden from its legend takes its limit lines with it.
    laser->setVisible(false);
    window.redraw();
    QVERIFY(!overlay->limitLines(StatusField::LaserTemperature).first()->isVisible());
    laser->setVisible(true);
    window.redraw();
    QVERIFY(overlay->limitLines(StatusField::LaserTemperature).first()->isVisible());
}

void TestChartAlarms::spansInAlarmAreShaded()
{
    ChartWithAlarms f;
    dvs::TrendWindow &window = f.window;
    SteppedClock &clock = f.clock;
    dvs::AlarmEngine &engine = f.engine;
    dvs::AlarmLimits &limits = f.limits;
    engine.setLimits(limits);
    window.setAlarms(&engine, &f.spans);

    // Ten seconds inside, five beyond hi, five beyond hihi, then inside again.
    const double temperatures[] = {50, 62, 72, 50};
    for (double t : temperatures) {
        for (int i = 0; i < 5; ++i, clock.ms += 1000) {
            engine.evaluate(sample(clock, t));
            f.history.append(clock.start.addMSecs(clock.ms).toMSecsSinceEpoch(), sample(clock, t).values);
        }
    }
    const qint64 hiRaisedMs = clock.start.addMSecs(5000).toMSecsSinceEpoch();
    const qint64 clearedMs = clock.start.addMSecs(15000).toMSecsSinceEpoch();
    window.setSpan(0); // the last minute holds it all
    window.showAndRaise();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.redraw();

    const auto &zones = window.alarmOverlay()->zones(StatusField::LaserTemperature);
    QVector<QwtPlotZoneItem *> shown;
    for (QwtPlotZoneItem *zone : zones) {
        if (zone->isVisible())
            shown.append(zone);
    }
    QVERIFY2(!shown.isEmpty(), "no span shaded");
    // The shading starts when hi was crossed and ends when the reading came back.
    double from = shown.first()->interval().minValue(), to = shown.first()->interval().maxValue();
    for (QwtPlotZoneItem *zone : shown) {
        QCOMPARE(zone->plot(), window.curve(StatusField::LaserTemperature)->plot());
        from = qMin(from, zone->interval().minValue());
        to = qMax(to, zone->interval().maxValue());
    }
    QCOMPARE(qint64(from), hiRaisedMs);
    QCOMPARE(qint64(to), clearedMs);
    // Nothing shaded on a reading that never left its limits.
    for (QwtPlotZoneItem *zone : window.alarmOverlay()->zones(StatusField::LaserCurrent))
        QVERIFY(!zone->isVisible());
}

QTEST_MAIN(TestChartAlarms)
#include "tst_chartalarms.moc"
