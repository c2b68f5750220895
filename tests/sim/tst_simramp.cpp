// Readings moved on purpose (--ramp): parsed from the command line, and the
// value the module's status frame carries at each time; the drive currents'
// rate and overshoot (--drive-rate, --overshoot) as the command line gives them.
#include "sim/modulestate.h"
#include "sim/options.h"

#include <QTest>

class TstSimRamp : public QObject
{
    Q_OBJECT

private slots:
    void rampInTheStatusFrame_data();
    void rampInTheStatusFrame();
    void refused_data();
    void refused();
    void repeatable();
    void driveResponse_data();
    void driveResponse();
};

// A ramp reads KEY:FROM:TO:SECONDS. From 25 to 70 over 60 s, the value at 20 000 ms is 25 + 45 ×
// 20/60 = 40.
void TstSimRamp::rampInTheStatusFrame_data()
{
    QTest::addColumn<QString>("ramp");
    QTest::addColumn<int>("field");
    QTest::addColumn<qint64>("atMs");
    QTest::addColumn<double>("expected");

    const int laserTemperature = int(dvs::StatusField::LaserTemperature);
    QTest::newRow("start") << "laser_temperature_C:25:70:60" << laserTemperature << qint64(0) << 25.0;
    QTest::newRow("a third") << "laser_temperature_C:25:70:60" << laserTemperature << qint64(20'000) << 40.0;
    QTest::newRow("end") << "laser_temperature_C:25:70:60" << laserTemperature << qint64(60'000) << 70.0;
    // Long past the ramp's end, the value stays held at TO.
    QTest::newRow("held after") << "laser_temperature_C:25:70:60" << laserTemperature << qint64(600'000) << 70.0;
    // From 10 to -10 over 10 s, the value at 5 s is 10 − 20 × 0.5 = 0.
    QTest::newRow("downwards") << "raman_power_dBm:10:-10:10" << int(dvs::StatusField::RamanPower) << qint64(5'000)
                               << 0.0;
    // A ramp of 0 s, with FROM equal to TO, gives that value at any time.
    QTest::newRow("held from the start") << "module_temperature_C:61.2:61.2:0"
                                         << int(dvs::StatusField::ModuleTemperature) << qint64(123) << 61.2;
    // A negative FROM at the start of the value is parsed as a number, not as an option.
    QTest::newRow("negative laser power")
        << "laser_power_dBm:-5:-5:0" << int(dvs::StatusField::LaserPower) << qint64(0) << -5.0;
}

void TstSimRamp::rampInTheStatusFrame()
{
    QFETCH(QString, ramp);
    QFETCH(int, field);
    QFETCH(qint64, atMs);
    QFETCH(double, expected);
    sim::SimOptions options;
    QString error;
    // The list is an argv with the program name first; every case passes --pty as well.
    QVERIFY2(sim::parseOptions(
                 {QStringLiteral("sim"), QStringLiteral("--pty"), QStringLiteral("--ramp"), ramp}, &options, &error),
        qPrintable(error));
    sim::ModuleState state;
    state.setRamps(options.ramps);
    dvs::StatusReadings readings {};
    // The reading goes through the encoded status frame and is decoded back, so both the ramp and
    // the frame's encoding of it are checked.
    QVERIFY(dvs::decodeStatus(state.statusFrame(atMs), &readings));
    // QCOMPARE on doubles compares fuzzily, so 40.0 matches a value that is off only in its last
    // bits.
    QCOMPARE(readings[size_t(field)], expected);
}

void TstSimRamp::refused_data()
{
    QTest::addColumn<QString>("ramp");
    QTest::addColumn<QString>("message");
    // Each message needs only to appear somewhere in the error text.
    QTest::newRow("three parts") << "laser_temperature_C:25:70"
                                 << "KEY:FROM:TO:SECONDS";
    QTest::newRow("unknown key") << "laser_temp:25:70:60"
                                 << "no reading \"laser_temp\"";
    QTest::newRow("not a number") << "laser_temperature_C:warm:70:60"
                                  << "FROM and TO are numbers";
    // -1 is refused, while 0 is accepted, as the "held from the start" row shows.
    QTest::newRow("negative time") << "laser_temperature_C:25:70:-1"
                                   << "SECONDS is a number from 0";
}

void TstSimRamp::refused()
{
    QFETCH(QString, ramp);
    QFETCH(QString, message);
    sim::SimOptions options;
    QString error;
    QVERIFY(!sim::parseOptions(
        {QStringLiteral("sim"), QStringLiteral("--pty"), QStringLiteral("--ramp"), ramp}, &options, &error));
    QVERIFY2(error.contains(message), qPrintable(error));
}

void TstSimRamp::repeatable()
{
    sim::SimOptions options;
    QString error;
    // --ramp may be given more than once; the ramps keep their command-line order.
    QVERIFY(sim::parseOptions({QStringLiteral("sim"), QStringLiteral("--pty"), QStringLiteral("--ramp"),
                                  QStringLiteral("laser_temperature_C:25:70:60"), QStringLiteral("--ramp"),
                                  QStringLiteral("raman_current_mA:0:900:30")},
        &options, &error));
    QCOMPARE(options.ramps.size(), 2);
    QCOMPARE(options.ramps.at(1).field, dvs::StatusField::RamanCurrent);
    // SECONDS is stored in milliseconds: 30 s gives 30 000.
    QCOMPARE(options.ramps.at(1).durationMs, qint64(30'000));
}

void TstSimRamp::driveResponse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("overshoot");
    QTest::addColumn<QString>("error");

    // With no options, rate and overshoot both stay 0.
    QTest::newRow("by default: any change in 0.5 s") << QStringList() << 0.0 << 0.0 << QString();
    QTest::newRow("a rate and an overshoot")
        << QStringList {"--drive-rate", "200", "--overshoot", "5"} << 200.0 << 5.0 << QString();
    QTest::newRow("no rate") << QStringList {"--drive-rate", "0"} << 0.0 << 0.0
                             << QStringLiteral("--drive-rate takes mA/s above 0");
    // The rate of 10 is valid, so the overshoot of 60, above 50, is the only reason for the
    // refusal.
    QTest::newRow("an overshoot beyond half") << QStringList {"--drive-rate", "10", "--overshoot", "60"} << 0.0 << 0.0
                                              << QStringLiteral("--overshoot takes a percentage from 0 to 50");
    QTest::newRow("an overshoot without a rate")
        << QStringList {"--overshoot", "5"} << 0.0 << 0.0 << QStringLiteral("--overshoot goes with --drive-rate");
}

void TstSimRamp::driveResponse()
{
    QFETCH(QStringList, arguments);
    QFETCH(double, rate);
    QFETCH(double, overshoot);
    QFETCH(QString, error);

    sim::SimOptions options;
    QString why;
    const bool parsed = sim::parseOptions(QStringList {"sim", "--pty"} + arguments, &options, &why);
    // An empty expected error means the parse must succeed; startsWith("") is always true, so the
    // message prefix is checked only for refused rows.
    QCOMPARE(parsed, error.isEmpty());
    QVERIFY2(why.startsWith(error), qPrintable(why));
    // The parsed values are checked only on success, because a failed parse leaves them unchecked.
    if (parsed) {
        QCOMPARE(options.drive.rateMaPerS, rate);
        QCOMPARE(options.drive.overshootPercent, overshoot);
    }
}

QTEST_GUILESS_MAIN(TstSimRamp)
#include "tst_simramp.moc"
