// dvs-ctl's presets and ramps as a script sees them: the real program
// against the real simulated module, reached over tcp:// through a real
// ser2net where the link is not what is tried: a preset applied with ramps
// and a wait for a reading, the abort rules' exit statuses (an alarm, the
// module going away, Ctrl+C), a preset saved, listed and applied again, and
// what is refused before anything is sent.
#include "tests/support/programrun.h"
#include "tests/support/ser2netserver.h"
#include "tests/support/simprocess.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

namespace {

constexpr int kExitUsage = 64, kExitIoError = 74, kExitConfig = 78, kExitAlarm = 79, kExitStopped = 130;

// The user's environment with a configuration folder of the test's own,
// without a default port or rate, with these NAME=VALUE pairs.
QProcessEnvironment ctlEnvironment(const QString &configHome, const QStringList &pairs = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DVS_PORT"));
    env.remove(QStringLiteral("DVS_RAMP_RATE"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    for (const QString &pair : pairs)
        env.insert(pair.section('=', 0, 0), pair.section('=', 1));
    return env;
}

bool writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

QVector<QJsonObject> jsonLines(const QString &text)
{
    QVector<QJsonObject> lines;
    for (const QString &line : text.split('\n', Qt::SkipEmptyParts))
        lines.append(QJsonDocument::fromJson(line.toUtf8()).object());
    return lines;
}

// The simulator with its drive currents moving at a finite rate, behind ser2net.
struct NetworkModule {
    explicit NetworkModule(const QStringList &simArguments)
        : sim(simArguments)
        , server(sim.device())
    { }
    SimProcess sim;
    Ser2NetServer server;
};

} // namespace

class TstCtlPresets : public QObject
{
    Q_OBJECT

private slots:
    void refusedBeforeAnythingIsSent_data();
    void refusedBeforeAnythingIsSent();
    void appliedOverTheNetwork();
    void alarmStopsIt();
    void moduleGoesAway();
    void stoppedByCtrlC();
    void savedListedAndAppliedAgain();
    void rampedSet();

private:
    QTemporaryDir m_dir;
    QString config() const { return m_dir.filePath(QStringLiteral("config")); }
    QString presetFile(const QString &name) const
    {
        return config() + QStringLiteral("/dvs/presets/") + name + ".json";
    }
    ProgramRun ctl(const QStringList &arguments, const QStringList &pairs = {}) const
    {
        return runProgram(QStringLiteral(CTL_PROGRAM), arguments, ctlEnvironment(config(), pairs));
    }
    // dvs-ctl ramping the Raman set-point from 800 mA down at 20 mA/s, once
    // it is seen moving; what it wrote to standard error so far in `err`.
    bool startSlowRamp(const SimProcess &sim, QProcess *process, QString *err) const
    {
        process->setProcessEnvironment(ctlEnvironment(config()));
        process->start(QStringLiteral(CTL_PROGRAM), {"-p", sim.device(), "set", "raman", "0", "--rate", "20"});
        return process->waitForStarted(30000) &&
            QTest::qWaitFor(
                [&] {
                    *err += QString::fromUtf8(process->readAllStandardError());
                    return err->contains("  raman 795 mA\n");
                },
                60000);
    }
};

void TstCtlPresets::refusedBeforeAnythingIsSent_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("err");

    QTest::newRow("no such preset")
        << QStringList {"apply", "nothing"} << QStringList() << kExitConfig
        << "^dvs-ctl: no preset \"nothing\" in .*/config/dvs/presets or /etc/dvs/presets\\n";
    QTest::newRow("a preset beyond a maximum")
        << QStringList {"apply", "toohigh"} << QStringList() << kExitConfig
        << "toohigh.json: steps\\[0\\].mA: 200 is not a whole number of mA from 0 to the laser's maximum of 180";
    QTest::newRow("a name that leaves the folder")
        << QStringList {"save-preset", "../out"} << QStringList() << kExitUsage << "\"../out\" is no preset name";
    QTest::newRow("a negative rate") << QStringList {"set", "laser", "100", "--rate", "-3"} << QStringList()
                                     << kExitUsage << "--rate takes 0 \\(none\\) or 0.01 to 100000 mA/s, not \"-3\"";
    QTest::newRow("a site's rate that is no number")
        << QStringList {"set", "laser", "100"} << QStringList {"DVS_RAMP_RATE=fast"} << kExitUsage
        << "DVS_RAMP_RATE is 0 \\(none\\) or 0.01 to 100000 mA/s, not \"fast\"";
    QTest::newRow("a ramp without its read-backs") << QStringList {"set", "laser", "100", "--rate", "5", "--no-verify"}
                                                   << QStringList() << kExitUsage << "--no-verify does not go with it";
}

void TstCtlPresets::refusedBeforeAnythingIsSent()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(int, exitCode);
    QFETCH(QString, err);

    QVERIFY(writeFile(
        presetFile("toohigh"), R"({"version": 1, "name": "toohigh", "steps": [{"set": "laser", "mA": 200}]})"));
    SimProcess sim;
    const ProgramRun run = ctl(QStringList {"-p", sim.device()} + arguments, environment);
    QVERIFY2(run.exitCode == exitCode, qPrintable(describe(run)));
    QVERIFY2(QRegularExpression(err).match(run.err).hasMatch(), qPrintable(describe(run)));
    QVERIFY2(run.out.isEmpty(), qPrintable(describe(run)));
    const QString log = sim.stop();
    QVERIFY2(log.contains("received 0 commands"), qPrintable(log));
}

// Laser 120 -> 150 at 60 mA/s, its pump on, a wait until its current has
// followed, Raman 800 -> 900: each value read back, in order, none beyond
// a period's worth of its rate (6 mA for the laser at a write every 0.1 s).
void TstCtlPresets::appliedOverTheNetwork()
{
    if (!Ser2NetServer::isInstalled())
        QSKIP("ser2net is not installed (tools/setup.sh installs it)");
    NetworkModule module({"--drive-rate", "200", "--overshoot", "5"});
    QVERIFY2(module.server.start(), qPrintable(module.server.log()));
    QVERIFY(writeFile(m_dir.filePath("start-up.json"), R"({"version": 1, "name": "start-up", "steps": [
        {"set": "laser", "mA": 150, "rate_mA_per_s": 60},
        {"pump": "laser", "on": true},
        {"wait_until": "laser_current_mA", "lo": 145, "hi": 155, "timeout_s": 20},
        {"set": "raman", "mA": 900, "rate_mA_per_s": 500}]})"));
    const ProgramRun run = ctl({"-p", module.server.portName(), "apply", m_dir.filePath("start-up.json"), "--json"});
    QVERIFY2(run.exitCode == 0, qPrintable(describe(run)));
    QVERIFY2(run.err.isEmpty(), qPrintable(describe(run)));
    const QVector<QJsonObject> lines = jsonLines(run.out);
    QVERIFY(!lines.isEmpty());
    QVector<int> laser, steps;
    double reading = 0;
    for (const QJsonObject &o : lines) {
        const QString event = o.value("event").toString();
        if (event == "step")
            steps << o.value("step").toInt();
        if (event == "read_back" && o.value("device") == "laser") {
            QCOMPARE(o.value("read_back").toInt(), o.value("written").toInt());
            laser << o.value("read_back").toInt();
        }
        if (event == "waiting" && o.contains("value"))
            reading = o.value("value").toDouble();
    }
    QCOMPARE(steps, QVector<int>({1, 2, 3, 4}));
    QVERIFY(!laser.isEmpty());
    QCOMPARE(laser.last(), 150);
    for (int i = 0, from = 120; i < laser.size(); from = laser.at(i), ++i)
        QVERIFY2(laser.at(i) > from && laser.at(i) - from <= 6, qPrintable(describe(run)));
    QVERIFY2(reading >= 145 && reading <= 155, qPrintable(describe(run)));
    const QJsonObject result = lines.last();
    QCOMPARE(result.value("event").toString(), QStringLiteral("result"));
    QCOMPARE(result.value("outcome").toString(), QStringLiteral("done"));
    QCOMPARE(result.value("steps_done").toInt(), 4);
    QCOMPARE(result.value("set_points").toObject().value("laser").toInt(), 150);
    QCOMPARE(result.value("set_points").toObject().value("raman").toInt(), 900);
    QCOMPARE(result.value("pumps").toObject().value("laser").toBool(), true);
    const QString log = module.sim.stop();
    QVERIFY2(log.contains("pump laser on") && log.contains("set raman 900"), qPrintable(log));
}

// The laser's temperature rises past its hihi limit during the wait: 79,
// the laser left where it was read back.
void TstCtlPresets::alarmStopsIt()
{
    if (!Ser2NetServer::isInstalled())
        QSKIP("ser2net is not installed (tools/setup.sh installs it)");
    // Past 60 ℃ some 4.7 s after the simulator's start: well into the wait.
    NetworkModule module({"--ramp", "laser_temperature_C:25:70:6"});
    QVERIFY2(module.server.start(), qPrintable(module.server.log()));
    const QString limits = m_dir.filePath("limits.json");
    QVERIFY(writeFile(limits, R"({"version": 1, "readings": {"laser_temperature_C": {"hihi": 60}}})"));
    QVERIFY(writeFile(presetFile("warm"), R"({"version": 1, "name": "warm", "steps": [
        {"set": "laser", "mA": 130}, {"wait_s": 60}, {"pump": "laser", "on": true}]})"));
    const ProgramRun run = ctl({"-p", module.server.portName(), "apply", "warm", "--limits", limits});
    QVERIFY2(run.exitCode == kExitAlarm, qPrintable(describe(run)));
    QVERIFY2(run.err.contains(": warm stopped at step 2 of 3 (wait 60 s): the alarm laser_temperature_C (hihi) was "
                              "raised; laser at 130 mA\n"),
        qPrintable(describe(run)));
    QVERIFY2(run.out.isEmpty(), qPrintable(describe(run)));
    const QString log = module.sim.stop();
    QVERIFY2(!log.contains("pump laser on"), qPrintable(log));
}

// The module goes away mid-ramp: 74, and the ramp's last value read back told.
void TstCtlPresets::moduleGoesAway()
{
    // The module goes away once the ramp is seen moving, however long the
    // machine took to get there.
    SimProcess sim;
    QProcess ctlProcess;
    QString err;
    QVERIFY2(startSlowRamp(sim, &ctlProcess, &err), qPrintable(err));
    sim.stop();
    QVERIFY(ctlProcess.waitForFinished(30000));
    err += QString::fromUtf8(ctlProcess.readAllStandardError());
    QVERIFY2(ctlProcess.exitCode() == kExitIoError, qPrintable(err));
    QVERIFY2(
        QRegularExpression("the raman ramp stopped: the device went away; raman at (\\d+) mA\\n").match(err).hasMatch(),
        qPrintable(err));
}

// SIGTERM during a long ramp: 130, the device where it was last read back,
// nothing sent after it.
void TstCtlPresets::stoppedByCtrlC()
{
    SimProcess sim;
    QProcess ctlProcess;
    QString err;
    QVERIFY2(startSlowRamp(sim, &ctlProcess, &err), qPrintable(err));
    ::kill(pid_t(ctlProcess.processId()), SIGTERM);
    QVERIFY(ctlProcess.waitForFinished(30000));
    err += QString::fromUtf8(ctlProcess.readAllStandardError());
    QCOMPARE(ctlProcess.exitCode(), kExitStopped);
    const QRegularExpressionMatch m =
        QRegularExpression("the raman ramp stopped: stopped by the operator; raman at (\\d+) mA\\n").match(err);
    QVERIFY2(m.hasMatch(), qPrintable(err));
    // The set-points it printed are those it stopped at.
    QVERIFY2(ctlProcess.readAllStandardOutput().contains("raman " + m.captured(1).toUtf8() + "\n"), qPrintable(err));
    const QString log = sim.stop();
    QVERIFY2(log.contains("set raman " + m.captured(1) + "\n"), qPrintable(log));
    QVERIFY2(!log.contains("set raman " + QString::number(m.captured(1).toInt() - 1) + "\n"), qPrintable(log));
}

void TstCtlPresets::savedListedAndAppliedAgain()
{
    SimProcess sim({"--drive-rate", "1000"});
    const QStringList port {"-p", sim.device()};
    QCOMPARE(ctl(port + QStringList {"pump", "probe", "on"}).exitCode, 0);
    QCOMPARE(ctl(port + QStringList {"set", "probe", "90"}).exitCode, 0);
    // The drive current follows at 1000 mA/s: saved once it reads as on.
    QTRY_VERIFY_WITH_TIMEOUT(QJsonDocument::fromJson(ctl(port + QStringList {"status", "--json"}).out.toUtf8())
                                 .object()
                                 .value("probe_edfa_current_mA")
                                 .toDouble() > 80,
        30000);
    const ProgramRun saved = ctl(port + QStringList {"save-preset", "bench", "--description", "as found"});
    QVERIFY2(saved.exitCode == 0, qPrintable(describe(saved)));
    QCOMPARE(saved.out, "saved bench in " + presetFile("bench") + "\n");
    QCOMPARE(ctl(port + QStringList {"save-preset", "bench"}).exitCode, kExitUsage); // not replaced without --force
    QCOMPARE(ctl(port + QStringList {"save-preset", "bench", "--force", "--description", "as found"}).exitCode, 0);

    const ProgramRun list = ctl({"presets"});
    QVERIFY2(list.exitCode == 0, qPrintable(describe(list)));
    QVERIFY2(list.out.contains("bench\t8\tas found\n"), qPrintable(describe(list)));

    // Moved away, then brought back by the preset.
    QCOMPARE(ctl(port + QStringList {"set", "probe", "10"}).exitCode, 0);
    QCOMPARE(ctl(port + QStringList {"pump", "probe", "off"}).exitCode, 0);
    const ProgramRun applied = ctl(port + QStringList {"apply", "bench"});
    QVERIFY2(applied.exitCode == 0, qPrintable(describe(applied)));
    QVERIFY2(applied.out.startsWith("applied bench (8 steps): laser at 120 mA, probe at 90 mA"),
        qPrintable(describe(applied)));
    QVERIFY2(applied.err.contains("step 6: pump probe on\n"), qPrintable(describe(applied)));
    QVERIFY2(applied.err.contains("step 5: pump laser off\n"), qPrintable(describe(applied)));
}

// The site's default rate ramps a plain set; --rate 0 writes at once.
void TstCtlPresets::rampedSet()
{
    SimProcess sim;
    const QStringList port {"-p", sim.device()};
    const ProgramRun ramped = ctl(port + QStringList {"set", "laser", "125", "--json"}, {"DVS_RAMP_RATE=50"});
    QVERIFY2(ramped.exitCode == 0, qPrintable(describe(ramped)));
    QVERIFY2(
        ramped.err.startsWith("step 1: set laser to 125 mA at 50 mA/s\n") && ramped.err.endsWith("  laser 125 mA\n"),
        qPrintable(describe(ramped)));
    QVERIFY2(QJsonDocument::fromJson(ramped.out.toUtf8()).object().value("laser_setpoint_mA").toInt() == 125,
        qPrintable(describe(ramped)));
    const ProgramRun direct = ctl(port + QStringList {"set", "laser", "100", "--rate", "0"}, {"DVS_RAMP_RATE=50"});
    QVERIFY2(direct.exitCode == 0, qPrintable(describe(direct)));
    QVERIFY2(direct.err.isEmpty(), qPrintable(describe(direct)));
    // From the simulator's 120 mA: up in steps of at most 5 mA (50 mA/s
    // written at most every 0.1 s), each read back; then 100 at once.
    const QString log = sim.stop();
    const QRegularExpression write("^set laser (\\d+)$", QRegularExpression::MultilineOption);
    QVector<int> writes;
    for (auto it = write.globalMatch(log); it.hasNext();)
        writes << it.next().captured(1).toInt();
    QVERIFY2(writes.size() >= 2 && writes.last() == 100, qPrintable(log));
    for (int i = 0, from = 120; i + 1 < writes.size(); from = writes.at(i), ++i)
        QVERIFY2(writes.at(i) > from && writes.at(i) - from <= 5, qPrintable(log));
    QCOMPARE(writes.at(writes.size() - 2), 125);
    QVERIFY2(log.count("query parameters") == writes.size() + 2, qPrintable(log)); // the start, each write, the print
}

QTEST_GUILESS_MAIN(TstCtlPresets)
#include "tst_ctlpresets.moc"
