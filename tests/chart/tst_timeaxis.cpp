// The trend chart's time axis speaks the local time of day, also far from
// UTC, as a clock on the wall of the lab does.
#include <QDateTime>
#include <QtTest>

#include <qwt_plot.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_div.h>
#include <qwt_text.h>

#include "chart/trendwindow.h"

class TestTimeAxis : public QObject
{
    Q_OBJECT

private slots:
    void labelsInLocalTime();
};

void TestTimeAxis::labelsInLocalTime()
{
    QCOMPARE(QDateTime::currentDateTime().offsetFromUtc(), 8 * 3600); // the zone set in main()
    dvs::TrendHistory history;
    dvs::TrendWindow window(&history);
    window.setSpan(0); // a minute: a label every few seconds
    window.showAndRaise();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.redraw();

    QwtPlot *bottom = window.plot(dvs::TrendWindow::kPlotCount - 1);
    const QList<double> ticks = bottom->axisScaleDiv(QwtPlot::xBottom).ticks(QwtScaleDiv::MajorTick);
    QVERIFY(ticks.size() >= 2);
    for (double tick : ticks) {
        const QString expected = QDateTime::fromMSecsSinceEpoch(qint64(tick)).toString(QStringLiteral("hh:mm:ss"));
        QCOMPARE(bottom->axisScaleDraw(QwtPlot::xBottom)->label(tick).text(), expected);
    }
    // Ticks on whole seconds of the local clock.
    QCOMPARE(qint64(ticks.first()) % 1000, 0);
}

int main(int argc, char *argv[])
{
    // Eight hours east of UTC, so that a label in UTC cannot pass for local time.
    qputenv("TZ", "CST-8");
    QApplication app(argc, argv);
    TestTimeAxis test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_timeaxis.moc"
