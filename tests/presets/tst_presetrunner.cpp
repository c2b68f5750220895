// The preset runner against a module played on the in-memory transport, with
// the two kinds of client policy: one that waits for each answer (dvs-ctl,
// the bridge) and the panel's, which waits for none. The abort rules (a
// read-back that differs at the k-th write, the module falling silent or
// going away mid-ramp, an alarm during a wait, the operator's stop), a new
// target during a ramp, and the waits for a reading.
#include "alarms/alarmengine.h"
#include "client/moduleclient.h"
#include "device/cmdserver.h"
#include "device/memorytransport.h"
#include "presets/presetrunner.h"
#include "tests/support/frames.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <map>
#include <memory>

using dvs::ClientPolicy;
using dvs::Device;
using dvs::Preset;
using dvs::PresetReport;
using dvs::PresetRunner;
using dvs::PresetStep;
using dvs::StatusField;
using Outcome = dvs::PresetReport::Outcome;

namespace {

// The module: keeps its set-points, answers both queries, and misbehaves as
// a test asks.
class Module : public QObject
{
public:
    explicit Module(dvs::MemoryTransport *line)
        : m_line(line)
    {
        connect(line->moduleEnd(), &QIODevice::readyRead, this, &Module::take);
    }

    dvs::SetPoints setPoints {100, 0, 0, 0};
    std::array<bool, dvs::kDeviceCount> pumps {};
    int clampLaserAt = -1;    // a laser set-point above this reads back as this
    int queriesAnswered = -1; // queries answered before the module falls silent; -1: all
    int vanishAtWrite = -1;   // the set-point write (from 1) at which the module goes away
    // The readings of a status frame, every other one 0; a function of the
    // status queries answered so far, when given.
    std::map<StatusField, double> readings;
    std::function<double(int)> laserCurrent;
    std::function<void(quint16)> onLaserWrite; // called as a laser set-point arrives

    QVector<quint16> writes(Device d) const
    {
        QVector<quint16> v;
        for (const auto &c : m_commands) {
            if (c.first == dvs::setPointCode(d))
                v.append(c.second);
        }
        return v;
    }
    int count(quint8 code) const
    {
        int n = 0;
        for (const auto &c : m_commands)
            n += c.first == code ? 1 : 0;
        return n;
    }
    int commandCount() const { return int(m_commands.size()); }

private:
    void take()
    {
        m_inbox += m_line->moduleEnd()->readAll();
        while (m_inbox.size() >= dvs::kCommandFrameLength) {
            quint8 code = 0;
            quint16 value = 0;
            QVERIFY(dvs::parseCommandFrame(m_inbox.left(dvs::kCommandFrameLength), &code, &value));
            m_inbox.remove(0, dvs::kCommandFrameLength);
            handle(code, value);
        }
    }

    void handle(quint8 code, quint16 value)
    {
        m_commands.append({code, value});
        for (int d = 0; d < dvs::kDeviceCount; ++d) {
            if (code == dvs::setPointCode(Device(d))) {
                ++m_writes;
                if (d == 0 && onLaserWrite)
                    onLaserWrite(value);
                if (m_writes == vanishAtWrite) {
                    m_line->hangUp(QStringLiteral("unplugged"));
                    return;
                }
                setPoints[size_t(d)] =
                    d == 0 && clampLaserAt >= 0 && value > clampLaserAt ? quint16(clampLaserAt) : value;
            }
            if (code == dvs::pumpOnCode(Device(d)) || code == dvs::pumpOffCode(Device(d)))
                pumps[size_t(d)] = code == dvs::pumpOnCode(Device(d));
        }
        if (code != dvs::kStatusQuery && code != dvs::kParameterQuery)
            return;
        if (queriesAnswered >= 0 && m_answered >= queriesAnswered)
            return;
        ++m_answered;
        if (code == dvs::kParameterQuery) {
            m_line->moduleEnd()->write(
                dvs::testing::parameterFrame(setPoints[0], setPoints[1], setPoints[2], setPoints[3]));
            return;
        }
        std::map<StatusField, double> values = readings;
        if (laserCurrent)
            values[StatusField::LaserCurrent] = laserCurrent(m_statusAnswered);
        ++m_statusAnswered;
        dvs::testing::Words words;
        for (const auto &[field, value] : values)
            words.append({dvs::statusFieldOffset(field), dvs::encodeStatusWord(field, value)});
        m_line->moduleEnd()->write(dvs::testing::statusFrame(words));
    }

    dvs::MemoryTransport *m_line;
    QByteArray m_inbox;
    QVector<QPair<quint8, quint16>> m_commands;
    int m_writes = 0;
    int m_answered = 0;
    int m_statusAnswered = 0;
};

enum class Policy { Waits, Panel };

ClientPolicy policyOf(Policy p)
{
    ClientPolicy policy;
    if (p == Policy::Waits) {
        policy.timeoutMs = 150;
        policy.retries = 1;
    }
    return policy; // the panel's: no answer awaited, a command done once written
}

// A client on its line and module, its port open, and a runner over it.
struct Bench {
    explicit Bench(Policy p, dvs::AlarmEngine *alarms = nullptr)
        : client(policyOf(p))
    {
        auto *line = new dvs::MemoryTransport;
        client.link()->setTransport(line);
        module = std::make_unique<Module>(line);
        const QString path = dir.filePath(QStringLiteral("ttyMEM0"));
        QFile(path).open(QIODevice::WriteOnly);
        client.setPortName(path);
        runner = std::make_unique<PresetRunner>(&client, alarms);
        // 100 mA/s written every 10 ms: a mA a write.
        runner->setStepPeriodMs(10);
        runner->setAnswerTimeoutMs(300);
        runner->setStatusIntervalMs(20);
    }
    bool open() { return !client.open().failed(); }
    // Waits for the run's one report.
    PresetReport report(QSignalSpy &finished)
    {
        if (!QTest::qWaitFor([&] { return finished.count() > 0; }, 30000)) {
            PresetReport none;
            none.reason = QStringLiteral("no report");
            none.step = -2;
            return none;
        }
        return finished.takeFirst().at(0).value<PresetReport>();
    }

    QTemporaryDir dir;
    dvs::ModuleClient client;
    std::unique_ptr<Module> module;
    std::unique_ptr<PresetRunner> runner;
};

QVector<quint16> range(int from, int to)
{
    QVector<quint16> v;
    for (int i = from; from <= to ? i <= to : i >= to; i += from <= to ? 1 : -1)
        v.append(quint16(i));
    return v;
}

// A list of values as text, so that a failed comparison shows them.
QString text(const QVector<quint16> &values)
{
    QStringList parts;
    for (quint16 v : values)
        parts << QString::number(v);
    return parts.join(QLatin1Char(' '));
}

void addPolicyRows(const char *name, const std::function<void(QTestData &)> &columns)
{
    for (Policy p : {Policy::Waits, Policy::Panel}) {
        QTestData &row = QTest::newRow(qPrintable(
                             QStringLiteral("%1, %2").arg(QLatin1String(name), p == Policy::Waits ? "waits" : "panel")))
            << p;
        columns(row);
    }
}

} // namespace

Q_DECLARE_METATYPE(Policy)
Q_DECLARE_METATYPE(Outcome)

class TestPresetRunner : public QObject
{
    Q_OBJECT

private slots:
    void abortRules_data();
    void abortRules();
    void alarmDuringAWait_data();
    void alarmDuringAWait();
    void newTargetDuringARamp_data();
    void newTargetDuringARamp();
    void stop_data();
    void stop();
    void waitUntilAReading_data();
    void waitUntilAReading();
    void finishedAfterApplyReturns_data();
    void finishedAfterApplyReturns();
};

void TestPresetRunner::abortRules_data()
{
    QTest::addColumn<Policy>("policy");
    QTest::addColumn<int>("clampLaserAt");
    QTest::addColumn<int>("queriesAnswered");
    QTest::addColumn<int>("vanishAtWrite");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QVector<quint16>>("laserWrites");
    QTest::addColumn<int>("laserReadBack");

    // Laser 100 -> 110 ramped, its pump on, Raman 500 at once.
    addPolicyRows("applied", [](QTestData &r) { r << -1 << -1 << -1 << Outcome::Done << range(101, 110) << 110; });
    // The sixth write, 106, reads back 105: nothing is written after it.
    addPolicyRows("read-back differs at the sixth write",
        [](QTestData &r) { r << 105 << -1 << -1 << Outcome::ReadBackDiffers << range(101, 106) << 105; });
    // The set-points before the ramp, then three read-backs answered: the
    // fourth write is never read back, and is the last.
    addPolicyRows(
        "falls silent mid-ramp", [](QTestData &r) { r << -1 << 4 << -1 << Outcome::Silent << range(101, 104) << 103; });
    addPolicyRows(
        "goes away mid-ramp", [](QTestData &r) { r << -1 << -1 << 4 << Outcome::Lost << range(101, 104) << 103; });
}

void TestPresetRunner::abortRules()
{
    QFETCH(Policy, policy);
    QFETCH(int, clampLaserAt);
    QFETCH(int, queriesAnswered);
    QFETCH(int, vanishAtWrite);
    QFETCH(Outcome, outcome);
    QFETCH(QVector<quint16>, laserWrites);
    QFETCH(int, laserReadBack);

    Bench b(policy);
    QVERIFY(b.open());
    b.module->clampLaserAt = clampLaserAt;
    b.module->queriesAnswered = queriesAnswered;
    b.module->vanishAtWrite = vanishAtWrite;
    QSignalSpy finished(b.runner.get(), &PresetRunner::finished);
    QSignalSpy progress(b.runner.get(), &PresetRunner::progress);
    const Preset preset {QStringLiteral("p"), QString(),
        {PresetStep::setPoint(Device::Laser, 110, 100.0), PresetStep::pump(Device::Laser, true),
            PresetStep::setPoint(Device::Raman, 500)}};
    QVERIFY(b.runner->apply(preset));
    QVERIFY(b.runner->isRunning());
    QVERIFY(!b.runner->apply(preset)); // one run at a time
    const PresetReport report = b.report(finished);
    QCOMPARE(report.outcome, outcome);
    QVERIFY2(!report.reason.isEmpty(), "a report says why");
    QCOMPARE(text(b.module->writes(Device::Laser)), text(laserWrites));
    QCOMPARE(report.readBack[0], std::optional<quint16>(quint16(laserReadBack)));
    const bool done = outcome == Outcome::Done;
    QCOMPARE(report.step, done ? -1 : 0);
    QCOMPARE(report.stepsDone, done ? 3 : 0);
    QCOMPARE(text(b.module->writes(Device::Raman)), text(done ? QVector<quint16> {500} : QVector<quint16> {}));
    QCOMPARE(report.readBack[3], done ? std::optional<quint16>(500) : std::nullopt);
    QCOMPARE(report.pumps[0], done ? std::optional<bool>(true) : std::nullopt);
    QTRY_COMPARE_WITH_TIMEOUT(b.module->pumps[0], done, 10000);
    // Every write read back was told, the one that differed too.
    const int readBacks = outcome == Outcome::Done ? 10 + 1 : outcome == Outcome::ReadBackDiffers ? 5 : 3;
    int setPointProgress = 0;
    for (const auto &args : progress) {
        const auto p = args.at(0).value<dvs::PresetProgress>();
        if (p.kind == PresetStep::Kind::SetPoint) {
            ++setPointProgress;
            QCOMPARE(p.readBack, p.written);
        }
    }
    QCOMPARE(setPointProgress, readBacks);
    // Nothing more goes out once the run has ended.
    const int commands = b.module->commandCount();
    QTest::qWait(100);
    QCOMPARE(b.module->commandCount(), commands);
    QCOMPARE(finished.count(), 0);
}

void TestPresetRunner::alarmDuringAWait_data()
{
    QTest::addColumn<Policy>("policy");
    QTest::addColumn<bool>("hihi");
    QTest::addColumn<Outcome>("outcome");

    addPolicyRows("hihi raised", [](QTestData &r) { r << true << Outcome::Alarm; });
    addPolicyRows("a warning goes on", [](QTestData &r) { r << false << Outcome::Done; });
}

// The laser's temperature rises beyond its limit once the wait has begun.
void TestPresetRunner::alarmDuringAWait()
{
    QFETCH(Policy, policy);
    QFETCH(bool, hihi);
    QFETCH(Outcome, outcome);

    dvs::AlarmEngine alarms;
    dvs::AlarmLimits limits {};
    auto &laser = limits[size_t(StatusField::LaserTemperature)];
    (hihi ? laser.hihi : laser.hi) = 50.0;
    alarms.setLimits(limits);
    Bench b(policy, &alarms);
    alarms.watch(b.client.readings());
    QVERIFY(b.open());
    b.module->readings[StatusField::LaserTemperature] = 25;
    QSignalSpy finished(b.runner.get(), &PresetRunner::finished);
    connect(b.runner.get(), &PresetRunner::stepStarted, this, [&b](int step) {
        if (step == 1)
            b.module->readings[StatusField::LaserTemperature] = 60;
    });
    QVERIFY(b.runner->apply(
        Preset {QStringLiteral("p"), QString(), {PresetStep::setPoint(Device::Laser, 120), PresetStep::wait(0.5)}}));
    const PresetReport report = b.report(finished);
    QCOMPARE(report.outcome, outcome);
    QCOMPARE(report.readBack[0], std::optional<quint16>(120));
    if (outcome == Outcome::Alarm) {
        QCOMPARE(report.step, 1);
        QCOMPARE(report.alarm, int(StatusField::LaserTemperature));
        QCOMPARE(report.reason, QStringLiteral("the alarm laser_temperature_C (hihi) was raised"));
    }
}

void TestPresetRunner::newTargetDuringARamp_data()
{
    QTest::addColumn<Policy>("policy");
    QTest::addColumn<bool>("inFlight");
    addPolicyRows("at 110 read back", [](QTestData &r) { r << false; });
    addPolicyRows("while 110 is on its way", [](QTestData &r) { r << true; });
}

// A ramp from 100 toward 130; at 110, a new target of 105: the ramp turns
// back from where the device stands (once the value on its way is read
// back), never starts again from 100 and never jumps to 105.
void TestPresetRunner::newTargetDuringARamp()
{
    QFETCH(Policy, policy);
    QFETCH(bool, inFlight);

    Bench b(policy);
    QVERIFY(b.open());
    QSignalSpy finished(b.runner.get(), &PresetRunner::finished);
    int writesAtTurn = -1;
    const auto turn = [&] {
        if (writesAtTurn >= 0)
            return;
        writesAtTurn = int(b.module->writes(Device::Laser).size());
        QVERIFY(b.runner->rampTo(Device::Laser, 105, 100));
    };
    connect(b.runner.get(), &PresetRunner::progress, this, [&](const dvs::PresetProgress &p) {
        if (!inFlight && p.kind == PresetStep::Kind::SetPoint && p.readBack == 110)
            turn();
    });
    b.module->onLaserWrite = [&](quint16 value) {
        if (inFlight && value == 110)
            turn();
    };
    QVERIFY(b.runner->rampTo(Device::Laser, 130, 100));
    QCOMPARE(b.runner->rampingDevice(), std::optional<Device>(Device::Laser));
    QVERIFY(!b.runner->rampTo(Device::Raman, 10, 0)); // another device waits its turn
    const PresetReport report = b.report(finished);
    QCOMPARE(report.outcome, Outcome::Done);
    QCOMPARE(report.readBack[0], std::optional<quint16>(105));
    QCOMPARE(writesAtTurn, 10);
    QCOMPARE(text(b.module->writes(Device::Laser)), text(range(101, 110) + range(109, 105)));
    QCOMPARE(text(b.module->writes(Device::Raman)), text(QVector<quint16> {}));
}

void TestPresetRunner::stop_data()
{
    QTest::addColumn<Policy>("policy");
    QTest::addColumn<bool>("duringWait");
    QTest::addColumn<QVector<quint16>>("laserWrites");

    addPolicyRows("mid-ramp", [](QTestData &r) { r << false << range(101, 105); });
    addPolicyRows("during a wait", [](QTestData &r) { r << true << QVector<quint16> {120}; });
}

void TestPresetRunner::stop()
{
    QFETCH(Policy, policy);
    QFETCH(bool, duringWait);
    QFETCH(QVector<quint16>, laserWrites);

    Bench b(policy);
    QVERIFY(b.open());
    QSignalSpy finished(b.runner.get(), &PresetRunner::finished);
    connect(b.runner.get(), &PresetRunner::progress, this, [&](const dvs::PresetProgress &p) {
        if (!duringWait && p.readBack == 105)
            b.runner->stop();
    });
    connect(b.runner.get(), &PresetRunner::stepStarted, this, [&](int step) {
        if (duringWait && step == 1)
            b.runner->stop();
    });
    const Preset preset {QStringLiteral("p"), QString(),
        {duringWait ? PresetStep::setPoint(Device::Laser, 120) : PresetStep::setPoint(Device::Laser, 150, 100.0),
            PresetStep::wait(60), PresetStep::pump(Device::Laser, true)}};
    QVERIFY(b.runner->apply(preset));
    const PresetReport report = b.report(finished);
    QCOMPARE(report.outcome, Outcome::Stopped);
    QCOMPARE(report.step, duringWait ? 1 : 0);
    QCOMPARE(report.stepsDone, duringWait ? 1 : 0);
    QCOMPARE(text(b.module->writes(Device::Laser)), text(laserWrites));
    QCOMPARE(report.readBack[0], std::optional<quint16>(laserWrites.last()));
    QCOMPARE(b.module->count(dvs::pumpOnCode(Device::Laser)), 0);
    b.runner->stop(); // nothing is running: nothing happens
    QTest::qWait(50);
    QCOMPARE(finished.count(), 0);
}

void TestPresetRunner::waitUntilAReading_data()
{
    QTest::addColumn<Policy>("policy");
    QTest::addColumn<int>("ceiling"); // the laser's current rises 10 mA a status query up to this
    QTest::addColumn<int>("queriesAnswered");
    QTest::addColumn<Outcome>("outcome");

    addPolicyRows("comes within range", [](QTestData &r) { r << 200 << -1 << Outcome::Done; });
    addPolicyRows("stays below it", [](QTestData &r) { r << 30 << -1 << Outcome::WaitTimedOut; });
    addPolicyRows("the module falls silent", [](QTestData &r) { r << 30 << 2 << Outcome::Silent; });
}

void TestPresetRunner::waitUntilAReading()
{
    QFETCH(Policy, policy);
    QFETCH(int, ceiling);
    QFETCH(int, queriesAnswered);
    QFETCH(Outcome, outcome);
    // Long enough for the reading to come under any load, where it comes.
    const double timeout = outcome == Outcome::WaitTimedOut ? 1.5 : 60;

    Bench b(policy);
    QVERIFY(b.open());
    b.module->laserCurrent = [ceiling](int n) { return std::min(10.0 * n, double(ceiling)); };
    b.module->queriesAnswered = queriesAnswered;
    QSignalSpy finished(b.runner.get(), &PresetRunner::finished);
    QSignalSpy progress(b.runner.get(), &PresetRunner::progress);
    QVERIFY(b.runner->apply(Preset {QStringLiteral("p"), QString(),
        {PresetStep::waitUntil(StatusField::LaserCurrent, 40, 60, timeout), PresetStep::pump(Device::Raman, true)}}));
    const PresetReport report = b.report(finished);
    QCOMPARE(report.outcome, outcome);
    QTRY_COMPARE_WITH_TIMEOUT(b.module->pumps[3], outcome == Outcome::Done, 10000);
    double last = qQNaN();
    for (const auto &args : progress) {
        const auto p = args.at(0).value<dvs::PresetProgress>();
        if (p.kind == PresetStep::Kind::WaitUntil && !qIsNaN(p.reading))
            last = p.reading;
    }
    if (outcome == Outcome::Done)
        QCOMPARE(last, 40.0);
    if (outcome == Outcome::WaitTimedOut)
        QCOMPARE(report.reason, QStringLiteral("laser_current_mA did not come within 40..60 in 1.5 s"));
}

void TestPresetRunner::finishedAfterApplyReturns_data()
{
    QTest::addColumn<Policy>("policy");
    QTest::addColumn<bool>("open");
    QTest::addColumn<Outcome>("outcome");

    addPolicyRows("pumps only", [](QTestData &r) { r << true << Outcome::Done; });
    addPolicyRows("the port closed", [](QTestData &r) { r << false << Outcome::NotOpen; });
}

// Steps that end at once (a pump with a client that waits for nothing, any
// command on a closed port) still report from the event loop: a caller that
// starts a run and then waits for its report gets it.
void TestPresetRunner::finishedAfterApplyReturns()
{
    QFETCH(Policy, policy);
    QFETCH(bool, open);
    QFETCH(Outcome, outcome);

    Bench b(policy);
    if (open)
        QVERIFY(b.open());
    QSignalSpy finished(b.runner.get(), &PresetRunner::finished);
    QVERIFY(b.runner->apply(Preset {QStringLiteral("p"), QString(),
        {PresetStep::pump(Device::Laser, true), PresetStep::pump(Device::Raman, true)}}));
    QCOMPARE(finished.count(), 0);
    const PresetReport report = b.report(finished);
    QCOMPARE(report.outcome, outcome);
    QCOMPARE(report.stepsDone, open ? 2 : 0);
}

QTEST_GUILESS_MAIN(TestPresetRunner)
#include "tst_presetrunner.moc"
