// The trend chart's redraw cadence: a pixel column's time, at most 12.5 a
// second, and no more than a thirtieth of a core spent redrawing.
#include <QThread>
#include <QtTest>

#include "chart/redrawpacing.h"

class TestRedrawPacing : public QObject
{
    Q_OBJECT

private slots:
    void interval_data();
    void interval();
    void oneSlowRedrawDoesNotStallTheChart();
    void costIsProcessorTimeNotWaiting();
};

void TestRedrawPacing::interval_data()
{
    QTest::addColumn<qint64>("columnMs");
    QTest::addColumn<QList<qint64>>("redrawsNs");
    QTest::addColumn<int>("intervalMs");
    const qint64 ms = 1'000'000;
    // A 680-pixel canvas: a minute is 88 ms a column, ten minutes 882 ms, 8 h 42 s.
    QTest::newRow("1 min, nothing measured yet") << qint64(88) << QList<qint64> {} << 88;
    QTest::newRow("1 min, cheap redraws") << qint64(88) << QList<qint64> {1 * ms, 1 * ms} << 88;
    QTest::newRow("narrow columns, cheap redraws") << qint64(20) << QList<qint64> {1 * ms} << 80;
    QTest::newRow("1 min, 14.5 ms redraws") << qint64(88) << QList<qint64> {14'500'000, 14'500'000} << 435;
    QTest::newRow("10 min, 14.5 ms redraws") << qint64(882) << QList<qint64> {14'500'000} << 882;
    QTest::newRow("1 min, very slow redraws") << qint64(88) << QList<qint64> {500 * ms} << 2000;
    QTest::newRow("8 h, very slow redraws") << qint64(42'352) << QList<qint64> {500 * ms} << 42'352;
}

void TestRedrawPacing::interval()
{
    QFETCH(qint64, columnMs);
    QFETCH(QList<qint64>, redrawsNs);
    QFETCH(int, intervalMs);
    dvs::RedrawPacing pacing;
    pacing.setColumnMs(columnMs);
    for (qint64 ns : redrawsNs)
        pacing.redrawTook(ns);
    QCOMPARE(pacing.intervalMs(), intervalMs);
}

void TestRedrawPacing::oneSlowRedrawDoesNotStallTheChart()
{
    dvs::RedrawPacing pacing;
    pacing.setColumnMs(88);
    for (int i = 0; i < 20; ++i)
        pacing.redrawTook(2'000'000);
    pacing.redrawTook(100'000'000); // a hiccup of the machine
    QCOMPARE(pacing.intervalMs(), (3 * 2 + 100) * 30 / 4);
    for (int i = 0; i < 20; ++i)
        pacing.redrawTook(2'000'000);
    QCOMPARE(pacing.intervalMs(), 88);
}

// A redraw's cost is the processor time it took: a thread that waits (for
// the processor, on a loaded machine) costs nothing meanwhile, one that works
// is counted.
void TestRedrawPacing::costIsProcessorTimeNotWaiting()
{
    const qint64 ms = 1'000'000;
    qint64 before = dvs::threadCpuNs();
    QThread::msleep(200);
    QVERIFY2(dvs::threadCpuNs() - before < 100 * ms, "a sleep counted as work");
    before = dvs::threadCpuNs();
    QElapsedTimer bound;
    bound.start();
    volatile double sink = 0;
    while (dvs::threadCpuNs() - before < 20 * ms && bound.elapsed() < 60'000)
        sink = sink + 1;
    QVERIFY2(dvs::threadCpuNs() - before >= 20 * ms, "work not counted");
}

QTEST_APPLESS_MAIN(TestRedrawPacing)
#include "tst_redrawpacing.moc"
