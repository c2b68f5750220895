// dvs-ctl check and watch --alarms: the real program against the simulated
// module, its readings held where a row wants them with --ramp, judged by a
// limits file the test writes; and the verdict over several samples, on its own.
#include "ctl/alarmreport.h"
#include "device/readingtable.h"
#include "tests/support/programrun.h"
#include "tests/support/simprocess.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Exit status that watch gives when it refuses a limits file. check reports a bad limits file
// differently, as UNKNOWN with status 3 on its status line.
constexpr int kExitConfig = 78;

using Run = ProgramRun;

// dvs-ctl with the user's configuration in `configHome`, so that the
// machine's own limits file never takes part.
Run runCtl(const QStringList &arguments, const QString &configHome)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removing DVS_PORT keeps a value set in the calling shell out of the run, so each run takes
    // its port only from -p.
    env.remove(QStringLiteral("DVS_PORT"));
    // The program looks for its default limits file under this directory as dvs/limits.json (see
    // defaultLimitsFileIsTheSharedOne). Pointing it at a directory the test controls decides
    // whether a default file exists.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    return runProgram(QStringLiteral(CTL_PROGRAM), arguments, env);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Succeeds only if the file opens and every byte is written; a short write counts as failure.
    // The QFile closes on return, so the program sees the whole file.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The fragment is pasted in raw, so it holds comma-separated entries with no trailing comma. For
// example, limitsJson(R"("x": {"hi": 60})") gives {"version": 1, "readings": {"x": {"hi": 60}}}.
QByteArray limitsJson(const QByteArray &readings) { return R"({"version": 1, "readings": {)" + readings + "}}"; }

dvs::StatusSample sampleWith(dvs::StatusField field, double value)
{
    dvs::StatusSample s;
    // Every other field gets the same fixed value, so only the chosen field changes from one
    // sample to the next.
    s.values.fill(1);
    s.values[size_t(field)] = value;
    s.received = QDateTime::currentDateTime();
    return s;
}

} // namespace

class TstCtlCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void check_data();
    void check();
    void perfdataOfAllNineteenReadings();
    void defaultLimitsFileIsTheSharedOne();
    void verdictWantsEverySampleBeyond_data();
    void verdictWantsEverySampleBeyond();
    void watchPrintsTransitions();
    void watchRefusesABadLimitsFile();

private:
    // Shared by every test and row for limits files, the FIFO and config homes. Files in it are
    // named per test or per data tag so they do not overwrite each other.
    QTemporaryDir m_dir;
};

// Every test writes into m_dir, so the whole case stops here if it could not be created.
void TstCtlCheck::initTestCase() { QVERIFY(m_dir.isValid()); }

// A row: the simulator's --ramp values (none: no simulator, the port does not
// exist), the limits file (empty: none given), extra arguments, the exit
// status and a pattern of the status line before "|".
void TstCtlCheck::check_data()
{
    QTest::addColumn<QStringList>("ramps");
    QTest::addColumn<QByteArray>("limits");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("status");

    // Both ramp values are 61.2, so the laser temperature is held at 61.2 ℃. The hi and hihi
    // limits in the rows below are set around that value.
    const QStringList hot {"laser_temperature_C:61.2:61.2:0"};
    // The config home used by check() is never created, so no default file applies and nothing is
    // limited.
    QTest::newRow("no limits: OK") << hot << QByteArray() << QStringList() << 0 << "^DVS OK - no limits set $";
    QTest::newRow("within: OK") << hot << limitsJson(R"("laser_temperature_C": {"lo": 10, "hi": 65})") << QStringList()
                                << 0 << "^DVS OK - 1 of 19 readings limited, all within $";
    // A reading equal to hi is not beyond it: 61.2 against hi 61.2 still gives OK.
    QTest::newRow("on the limit: OK") << hot << limitsJson(R"("laser_temperature_C": {"hi": 61.2})") << QStringList()
                                      << 0 << "^DVS OK - ";
    // 61.2 is past hi 60 but below hihi 70, so the run gives WARNING with exit 1. The message
    // names the level crossed and its limit.
    QTest::newRow("beyond hi: WARNING") << hot << limitsJson(R"("laser_temperature_C": {"hi": 60, "hihi": 70})")
                                        << QStringList() << 1 << "^DVS WARNING - laser_temperature_C 61.2 ℃ > hi 60 $";
    // Past both levels, the message names only hihi, the higher one, and the exit is 2.
    QTest::newRow("beyond hihi: CRITICAL")
        << hot << limitsJson(R"("laser_temperature_C": {"hi": 55, "hihi": 60})") << QStringList() << 2
        << "^DVS CRITICAL - laser_temperature_C 61.2 ℃ > hihi 60 $";
    // The low side works the same way: -3.5 is below lo 0 but above lolo -10, so the run gives
    // WARNING. The line uses "<" and shows power with two decimals.
    QTest::newRow("below lo: WARNING") << QStringList {"raman_power_dBm:-3.5:-3.5:0"}
                                       << limitsJson(R"("raman_power_dBm": {"lolo": -10, "lo": 0})") << QStringList()
                                       << 1 << "^DVS WARNING - raman_power_dBm -3.50 dbm < lo 0 $";
    // The critical reading is listed first although its limit comes second in the file, and the
    // exit follows the worst level.
    QTest::newRow("critical named before warning")
        << (hot + QStringList {"raman_power_dBm:-12:-12:0"})
        << limitsJson(R"("laser_temperature_C": {"hi": 60}, "raman_power_dBm": {"lolo": -10})") << QStringList() << 2
        << "^DVS CRITICAL - raman_power_dBm -12.00 dbm < lolo -10, laser_temperature_C 61.2 ℃ > hi 60 $";
    // One sample is enough for the same verdict.
    QTest::newRow("one sample") << hot << limitsJson(R"("laser_temperature_C": {"hi": 60})")
                                << QStringList {"--samples", "1"} << 1 << "^DVS WARNING - ";
    // "none" starts no simulator, so the port stays at a path that does not exist.
    QTest::newRow("no such port: UNKNOWN")
        << QStringList {"none"} << QByteArray() << QStringList() << 3 << "^DVS UNKNOWN - /dev/nonexistent-dvs: ";
    // The short timeout and zero retries keep the run quick; the line must end in "no answer".
    QTest::newRow("no answer: UNKNOWN") << QStringList {"--silent"} << QByteArray()
                                        << QStringList {"--timeout", "0.2", "--retries", "0"} << 3
                                        << "^DVS UNKNOWN - .*: no answer";
    // The limit must appear as written, in plain decimals; the escaped dots make the pattern match
    // them literally.
    QTest::newRow("tiny limit in plain decimals")
        << hot << limitsJson(R"("laser_temperature_C": {"hi": 0.00001234567})") << QStringList() << 1
        << "^DVS WARNING - laser_temperature_C 61.2 ℃ > hi 0\\.00001234567 $";
    // lo is far above the reading, so the line uses "<" and shows the large limit without an
    // exponent.
    QTest::newRow("large limit in plain decimals")
        << hot << limitsJson(R"("laser_temperature_C": {"lo": 1234567.5})") << QStringList() << 1
        << "^DVS WARNING - laser_temperature_C 61.2 ℃ < lo 1234567\\.5 $";
    // Every unknown is 3, whatever its cause.
    QTest::newRow("bad limits file: UNKNOWN")
        << hot << limitsJson(R"("laser_temperature_C": {"hi": "sixty"})") << QStringList() << 3
        << "^DVS UNKNOWN - bad limits file: .*readings.laser_temperature_C.hi: a number is needed";
    // "missing" is a marker: check() passes a path that is never written.
    QTest::newRow("missing limits file: UNKNOWN")
        << hot << QByteArray("missing") << QStringList() << 3 << "^DVS UNKNOWN - bad limits file: .*cannot read";
    // Neither hangs nor fills the memory.
    QTest::newRow("limits file a FIFO: UNKNOWN")
        << hot << QByteArray("fifo") << QStringList() << 3 << "^DVS UNKNOWN - bad limits file: .*not a regular file";
    // /dev/zero is not a regular file, so it is refused by name rather than read.
    QTest::newRow("limits file /dev/zero: UNKNOWN")
        << hot << QByteArray("/dev/zero") << QStringList() << 3
        << "^DVS UNKNOWN - bad limits file: /dev/zero: cannot read: not a regular file";
    // A usage error also maps to 3, and its line must carry the usage text.
    QTest::newRow("usage error: UNKNOWN") << hot << QByteArray() << QStringList {"--samples", "0"} << 3
                                          << "^DVS UNKNOWN - usage: --samples takes a whole number";
}

void TstCtlCheck::check()
{
    QFETCH(QStringList, ramps);
    QFETCH(QByteArray, limits);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, status);

    QStringList simArguments;
    // Entries starting with "--" pass through as options of their own; any other entry becomes a
    // "--ramp" pair. For example, {"--silent"} stays as it is, while "x:1:1:0" becomes "--ramp",
    // "x:1:1:0".
    for (const QString &ramp : ramps)
        simArguments << (ramp.startsWith(QLatin1String("--")) ? QStringList {ramp} : QStringList {"--ramp", ramp});
    std::unique_ptr<SimProcess> sim;
    QString port = QStringLiteral("/dev/nonexistent-dvs");
    if (ramps != QStringList {"none"}) {
        sim = std::make_unique<SimProcess>(QStringList {"--quiet"} + simArguments);
        // The simulator must report a device path before any run against it.
        QVERIFY(!sim->device().isEmpty());
        port = sim->device();
    }
    QStringList all {"-p", port, "check"};
    // Named after the data tag, so each row writes its own file.
    const QString limitsPath = m_dir.filePath(QStringLiteral("limits-%1.json").arg(QTest::currentDataTag()));
    // The limits column is either a marker ("missing", "fifo", a /dev/ path) or the JSON to write.
    // An empty value gives no --limits at all.
    if (limits == "missing") {
        all << "--limits" << m_dir.filePath(QStringLiteral("none.json"));
    } else if (limits == "fifo") {
        // Nobody writes into it: reading it would wait for ever.
        const QString fifo = m_dir.filePath(QStringLiteral("limits.fifo"));
        // mkfifo fails on an existing path, so any leftover from an earlier run is removed first.
        QFile::remove(fifo);
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        all << "--limits" << fifo;
    } else if (limits.startsWith("/dev/")) {
        all << "--limits" << QString::fromLatin1(limits);
    } else if (!limits.isEmpty()) {
        QVERIFY(writeFile(limitsPath, limits));
        all << "--limits" << limitsPath;
    }
    // "empty-config" does not exist, so only --limits can supply limits.
    const Run run = runCtl(all + arguments, m_dir.filePath(QStringLiteral("empty-config")));
    QVERIFY2(run.exitCode == exitCode, qPrintable(describe(run)));
    // Every outcome, UNKNOWN included, prints exactly one line to stdout.
    QVERIFY2(run.out.endsWith('\n') && run.out.count('\n') == 1, qPrintable(describe(run)));
    // The status line is the text before the first "|". The patterns end in a space before "$",
    // because " |" follows that text.
    const QString statusLine = run.out.section('|', 0, 0);
    QVERIFY2(QRegularExpression(status).match(statusLine).hasMatch(), qPrintable(describe(run)));
    // For these rows, the reason must also reach stderr with the program's prefix.
    if (status.startsWith(QLatin1String("^DVS UNKNOWN - bad limits file")) || status.contains(QLatin1String("usage")))
        QVERIFY2(run.err.startsWith(QStringLiteral("dvs-ctl: ")), qPrintable(describe(run)));
}

void TstCtlCheck::perfdataOfAllNineteenReadings()
{
    SimProcess sim({"--quiet", "--ramp", "laser_temperature_C:61.2:61.2:0", "--ramp", "laser_power_dBm:-5:-5:0"});
    QVERIFY(!sim.device().isEmpty());
    const QString limitsPath = m_dir.filePath(QStringLiteral("perf.json"));
    // The limits below give the perfdata cases checked further down: warn and crit both set, crit
    // set alone, and hi set alone.
    QVERIFY(writeFile(limitsPath, limitsJson(R"("laser_temperature_C": {"lo": 10, "hi": 60, "hihi": 70},
                      "laser_power_dBm": {"lolo": -20}, "raman_current_mA": {"hi": 1000})")));
    const Run run = runCtl({"-p", sim.device(), "check", "--limits", limitsPath}, m_dir.path());
    // 61.2 is past hi 60 but below hihi 70, and -5 is above lolo -20, so the result is WARNING.
    QVERIFY2(run.exitCode == 1, qPrintable(describe(run)));
    const QStringList items = run.out.section(QStringLiteral(" | "), 1).trimmed().split(' ');
    QCOMPARE(items.size(), dvs::kStatusFieldCount);
    // Each item has a key ending in its unit, a decimal value, the same unit again, and up to two
    // ";" fields.
    const QRegularExpression shape(QStringLiteral("^([a-z_]+_(C|mA|dBm))=-?\\d+\\.\\d+(C|mA|dBm)(;[^; ]*){0,2}$"));
    for (int i = 0; i < items.size(); ++i) {
        const QRegularExpressionMatch m = shape.match(items.at(i));
        QVERIFY2(m.hasMatch(), qPrintable(items.at(i)));
        QCOMPARE(m.captured(1), QLatin1String(dvs::kReadings[i].key));
        QCOMPARE(m.captured(2), m.captured(3)); // the unit is the key's
    }
    // lo 10 and hi 60 give the warn range "10:60". hihi 70 with no lolo gives "~:70", where "~"
    // leaves the lower end open.
    QVERIFY(items.contains(QStringLiteral("laser_temperature_C=61.2C;10:60;~:70")));
    // With no lo or hi, the warn field is empty. lolo -20 alone gives "-20:", open at the top.
    QVERIFY(items.contains(QStringLiteral("laser_power_dBm=-5.00dBm;;-20:")));
    // The current is not held at a fixed value, so only the shape is matched; hi 1000 alone gives
    // "~:1000".
    QVERIFY(items.indexOf(QRegularExpression(QStringLiteral("^raman_current_mA=[0-9.]+mA;~:1000$"))) >= 0);
    // A reading with no limits carries no ";" fields.
    QVERIFY(items.indexOf(QRegularExpression(QStringLiteral("^module_temperature_C=[0-9.]+C$"))) >= 0);
}

void TstCtlCheck::defaultLimitsFileIsTheSharedOne()
{
    SimProcess sim({"--quiet", "--ramp", "laser_temperature_C:61.2:61.2:0"});
    QVERIFY(!sim.device().isEmpty());
    const QString home = m_dir.filePath(QStringLiteral("config-home"));
    // The program finds this file without --limits, through XDG_CONFIG_HOME set by runCtl.
    QVERIFY(QDir().mkpath(home + QStringLiteral("/dvs")));
    QVERIFY(writeFile(home + QStringLiteral("/dvs/limits.json"), limitsJson(R"("laser_temperature_C": {"hi": 60})")));
    const Run run = runCtl({"-p", sim.device(), "check"}, home);
    QVERIFY2(run.exitCode == 1, qPrintable(describe(run)));
    QVERIFY2(run.out.startsWith(QStringLiteral("DVS WARNING - laser_temperature_C 61.2 ℃ > hi 60 |")),
        qPrintable(describe(run)));
}

// Each row: the laser temperature in each sample, against hi 60 and hihi 70.
void TstCtlCheck::verdictWantsEverySampleBeyond_data()
{
    QTest::addColumn<QVector<double>>("values");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("line");
    QTest::newRow("all within") << QVector<double> {50, 55, 59} << 0 << "DVS OK - 1 of 19 readings limited, all within";
    // The line shows the value of the last sample (63.0), with one decimal.
    QTest::newRow("all beyond hi") << QVector<double> {61, 62, 63} << 1
                                   << "DVS WARNING - laser_temperature_C 63.0 ℃ > hi 60";
    // A single spike past hihi between readings within the limits does not raise the verdict:
    // every sample must be beyond a level.
    QTest::newRow("one spike") << QVector<double> {50, 75, 50} << 0 << "DVS OK - 1 of 19 readings limited, all within";
    // Every sample is past hi but only one is past hihi, so the result is WARNING, reported with
    // the last value, 62.
    QTest::newRow("beyond hi, once hihi")
        << QVector<double> {61, 75, 62} << 1 << "DVS WARNING - laser_temperature_C 62.0 ℃ > hi 60";
    QTest::newRow("all beyond hihi") << QVector<double> {71, 75, 72} << 2
                                     << "DVS CRITICAL - laser_temperature_C 72.0 ℃ > hihi 70";
    // With one sample, that sample alone decides.
    QTest::newRow("a single sample") << QVector<double> {70.1} << 2
                                     << "DVS CRITICAL - laser_temperature_C 70.1 ℃ > hihi 70";
}

void TstCtlCheck::verdictWantsEverySampleBeyond()
{
    QFETCH(QVector<double>, values);
    QFETCH(int, status);
    QFETCH(QString, line);
    // Only the laser temperature gets limits, hi 60 and hihi 70.
    dvs::AlarmLimits limits {};
    limits[size_t(dvs::StatusField::LaserTemperature)].hi = 60;
    limits[size_t(dvs::StatusField::LaserTemperature)].hihi = 70;
    QVector<dvs::StatusSample> samples;
    for (double v : values)
        samples.append(sampleWith(dvs::StatusField::LaserTemperature, v));
    // checkReadings judges the whole series directly, with no program or simulator.
    const ctl::CheckVerdict verdict = ctl::checkReadings(samples, limits);
    QCOMPARE(verdict.status, status);
    // The test compares only the part before the perfdata.
    QCOMPARE(verdict.line.section(QStringLiteral(" | "), 0, 0), line);
}

void TstCtlCheck::watchPrintsTransitions()
{
    SimProcess sim({"--quiet", "--ramp", "laser_temperature_C:61.2:61.2:0"});
    QVERIFY(!sim.device().isEmpty());
    const QString limitsPath = m_dir.filePath(QStringLiteral("watch.json"));
    QVERIFY(writeFile(limitsPath, limitsJson(R"("laser_temperature_C": {"hi": 60})")));
    // Two readings, 0.2 s apart, against hi 60 while the value is held at 61.2.
    const Run json = runCtl({"-p", sim.device(), "watch", "--alarms", "--json", "--limits", limitsPath, "--count", "2",
                                "--interval", "0.2"},
        m_dir.path());
    QVERIFY2(json.exitCode == 0, qPrintable(describe(json)));
    const QStringList lines = json.out.trimmed().split('\n');
    // The second reading is still beyond hi but brings no new event, so the output is reading,
    // alarm, reading.
    QCOMPARE(lines.size(), 3); // a reading, its alarm, a reading: raised once
    // The first line is a reading object, not an alarm.
    QVERIFY(lines.at(0).contains(QStringLiteral("\"received\"")));
    const QJsonObject alarm = QJsonDocument::fromJson(lines.at(1).toUtf8()).object();
    QCOMPARE(alarm.value(QStringLiteral("alarm")).toString(), QStringLiteral("laser_temperature_C"));
    QCOMPARE(alarm.value(QStringLiteral("event")).toString(), QStringLiteral("raised"));
    QCOMPARE(alarm.value(QStringLiteral("level")).toString(), QStringLiteral("hi"));
    QCOMPARE(alarm.value(QStringLiteral("limit")).toDouble(), 60.0);
    QCOMPARE(alarm.value(QStringLiteral("value")).toDouble(), 61.2);
    QCOMPARE(alarm.value(QStringLiteral("state")).toString(), QStringLiteral("active_unacknowledged"));
    // The event time must parse as an ISO date with milliseconds.
    QVERIFY(QDateTime::fromString(alarm.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs).isValid());

    const Run human =
        runCtl({"-p", sim.device(), "watch", "--alarms", "--limits", limitsPath, "--count", "1", "--interval", "0.2"},
            m_dir.path());
    QVERIFY2(human.exitCode == 0, qPrintable(describe(human)));
    // The newline before the alarm line means it cannot be the first line; it follows a reading.
    QVERIFY2(
        QRegularExpression(
            QStringLiteral("\\n\\S+ alarm laser_temperature_C raised 61.2 ℃ > hi 60 \\(active_unacknowledged\\)\\n"))
            .match(human.out)
            .hasMatch(),
        qPrintable(describe(human)));
}

void TstCtlCheck::watchRefusesABadLimitsFile()
{
    const QString limitsPath = m_dir.filePath(QStringLiteral("bad.json"));
    // This is valid JSON whose lo lies above its hi, so it is refused when the file is checked.
    QVERIFY(writeFile(limitsPath, limitsJson(R"("laser_temperature_C": {"lo": 70, "hi": 60})")));
    // The port does not exist, yet the expected failure is the limits file, with its own exit
    // status and message.
    const Run run = runCtl({"-p", "/dev/nonexistent-dvs", "watch", "--alarms", "--limits", limitsPath}, m_dir.path());
    QVERIFY2(run.exitCode == kExitConfig, qPrintable(describe(run)));
    QVERIFY2(run.err.contains(QStringLiteral("readings.laser_temperature_C.lo: lo (70) is above hi (60)")),
        qPrintable(describe(run)));
    // Nothing reaches stdout when the limits file is refused.
    QVERIFY(run.out.isEmpty());
}

QTEST_GUILESS_MAIN(TstCtlCheck)
#include "tst_ctlcheck.moc"
