// The ramp arithmetic: the values a ramp writes, that none runs ahead of the
// rate, and that the last is the target.
#include "presets/rampplan.h"

#include <QtTest>

using dvs::RampPlan;

class TestRampPlan : public QObject
{
    Q_OBJECT

private slots:
    void steps_data();
    void steps();
    void neverAheadOfTheRate_data();
    void neverAheadOfTheRate();
    void aSlowLinkSlowsTheRamp_data();
    void aSlowLinkSlowsTheRamp();
};

// Rows give start, target, rate in mA/s, write period, the values steps() returns and the plan's
// duration; in every row the last value is the target.
void TestRampPlan::steps_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("periodMs");
    QTest::addColumn<QVector<quint16>>("values");
    QTest::addColumn<qint64>("durationMs");

    QTest::newRow("no ramp: the target at once") << 100 << 150 << 0.0 << 100 << QVector<quint16> {150} << qint64(0);
    // A NaN rate gives the same single write and zero duration as a zero rate.
    QTest::newRow("a rate that is no number") << 100 << 150 << qQNaN() << 100 << QVector<quint16> {150} << qint64(0);
    QTest::newRow("already there: written once") << 80 << 80 << 10.0 << 100 << QVector<quint16> {80} << qint64(0);
    // 10 mA/s every 100 ms is exactly 1 mA a period: five steps, 500 ms.
    QTest::newRow("1 mA each period") << 100 << 105 << 10.0 << 100 << QVector<quint16> {101, 102, 103, 104, 105}
                                      << qint64(500);
    QTest::newRow("down") << 105 << 100 << 10.0 << 100 << QVector<quint16> {104, 103, 102, 101, 100} << qint64(500);
    // 40 mA/s over a 1000 ms period is 40 mA a step: 40, 80, then 120 capped at 100; the duration,
    // 100 / 40 s = 2500 ms, is not a whole number of periods.
    QTest::newRow("a long period: bigger steps")
        << 0 << 100 << 40.0 << 1000 << QVector<quint16> {40, 80, 100} << qint64(2500);
    // 3 mA/s written every 100 ms: a write only when a whole mA is due.
    QTest::newRow("slower than a mA a period")
        << 10 << 13 << 3.0 << 100 << QVector<quint16> {11, 12, 13} << qint64(1000);
    // 7 mA/s × 500 ms = 3.5, written as 3; 7 at 1000 ms; 10.5 capped at 10. 10 / 7 s ≈ 1428.6 ms
    // becomes 1429, the first whole millisecond at which 10 is due.
    QTest::newRow("an odd rate, rounded toward the start")
        << 0 << 10 << 7.0 << 500 << QVector<quint16> {3, 7, 10} << qint64(1429);
    QTest::newRow("the whole Raman range") << 1100 << 0 << 550.0 << 1000 << QVector<quint16> {550, 0} << qint64(2000);
}

void TestRampPlan::steps()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(double, rate);
    QFETCH(int, periodMs);
    QFETCH(QVector<quint16>, values);
    QFETCH(qint64, durationMs);

    // At its own duration the plan's value due must be the target.
    const RampPlan plan(quint16(from), quint16(to), rate);
    QCOMPARE(plan.steps(periodMs), values);
    QCOMPARE(plan.durationMs(), durationMs);
    QCOMPARE(plan.valueAt(durationMs), quint16(to));
}

void TestRampPlan::neverAheadOfTheRate_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<double>("rate");

    // At 0.3 mA/s a mA falls due only every 3333.3 ms, so most milliseconds lie between steps.
    QTest::newRow("up, 0.3 mA/s") << 0 << 5 << 0.3;
    QTest::newRow("up, 7 mA/s") << 0 << 180 << 7.0;
    QTest::newRow("down, 33.3 mA/s") << 1100 << 900 << 33.3;
    QTest::newRow("down, 1000 mA/s") << 150 << 0 << 1000.0;
}

// At every millisecond the value due is within rate × time of the start and
// less than a mA behind it; each whole mA is due from timeOf() on, not before.
void TestRampPlan::neverAheadOfTheRate()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(double, rate);

    const RampPlan plan(quint16(from), quint16(to), rate);
    // Distances are taken toward the target, so one set of checks covers ramps up and down.
    const int sign = to > from ? 1 : -1;
    for (qint64 t = 0; t <= plan.durationMs(); ++t) {
        const double moved = sign * (int(plan.valueAt(t)) - from);
        const double allowed = rate * double(t) / 1000.0;
        // The 1e-6 margin absorbs floating-point error in allowed.
        QVERIFY2(
            moved <= allowed + 1e-6, qPrintable(QStringLiteral("t=%1 moved %2 > %3").arg(t).arg(moved).arg(allowed)));
        // Less than a mA behind, except once the target is reached, where allowed grows past the
        // remaining distance.
        QVERIFY2(moved > allowed - 1 || plan.valueAt(t) == quint16(to),
            qPrintable(QStringLiteral("t=%1 moved %2, due %3").arg(t).arg(moved).arg(allowed)));
    }
    // For each whole mA on the way, timeOf() is the first millisecond at which valueAt() shows it.
    for (int v = from; v != to; v += sign) {
        const qint64 at = plan.timeOf(quint16(v + sign));
        QCOMPARE(plan.valueAt(at), quint16(v + sign));
        QCOMPARE(plan.valueAt(at - 1), quint16(v));
    }
}

void TestRampPlan::aSlowLinkSlowsTheRamp_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("periodMs");
    QTest::addColumn<int>("current");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<int>("next");

    // 100 mA/s and a 10 ms period make 1 mA a period; at 20 ms 2 mA are due, so 101 is followed by
    // 102.
    QTest::newRow("on time") << 100 << 110 << 100.0 << 10 << 101 << qint64(20) << 102;
    // At 19 ms only 1.9 mA are due, rounded toward the start, so 101 stays.
    QTest::newRow("not yet due") << 100 << 110 << 100.0 << 10 << 101 << qint64(19) << 101;
    // At 50 ms 5 mA are due, but the next write is still only one period's worth above 101.
    QTest::newRow("late: one period's worth") << 100 << 110 << 100.0 << 10 << 101 << qint64(50) << 102;
    // Downward the cap is the same: 10 mA are due, yet 108 only goes to 107.
    QTest::newRow("late, down") << 110 << 100 << 100.0 << 10 << 108 << qint64(1000) << 107;
    QTest::newRow("ten mA a period") << 0 << 180 << 100.0 << 100 << 20 << qint64(1000) << 30;
    // 175 plus a 10 mA step would pass 180, so the target itself is written.
    QTest::newRow("the target within a period") << 0 << 180 << 100.0 << 100 << 175 << qint64(5000) << 180;
    QTest::newRow("no ramp: the target at once") << 0 << 180 << 0.0 << 100 << 0 << qint64(0) << 180;
}

// A writer whose read-backs come later than its period: each step stays a
// period's worth of the rate, so the ramp is slower, never steeper.
void TestRampPlan::aSlowLinkSlowsTheRamp()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(double, rate);
    QFETCH(int, periodMs);
    QFETCH(int, current);
    QFETCH(qint64, elapsedMs);
    QFETCH(int, next);

    const RampPlan plan(quint16(from), quint16(to), rate);
    // As the rows show, elapsedMs counts from the start value: the result is the value due at that
    // time, capped at one period's step past current.
    QCOMPARE(int(plan.nextValue(quint16(current), elapsedMs, periodMs)), next);
}

QTEST_GUILESS_MAIN(TestRampPlan)
#include "tst_rampplan.moc"
