// The module client on the in-memory transport, against a module played
// here that answers, stays silent, answers late, garbles, vanishes and comes
// back: time-outs and retries, silence and loss, the queue's order, the
// read-back of a set-point, commands that outwait their deadline, reopening.
#include "client/moduleclient.h"
#include "device/cmdserver.h"
#include "device/memorytransport.h"
#include "tests/support/frames.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using dvs::ClientPolicy;
using dvs::CommandResult;
using dvs::Failure;
using dvs::ModuleClient;

namespace {

// What the module does with a query it receives, one act per query; once
// the script is spent it answers.
enum class Act {
    Answer,
    Silent,
    Garble, // answers with the other kind of frame
    Hold,   // answers only when the next command arrives: too late for this try
    Vanish  // the device goes away, as an unplugged adapter
};

class PlayedModule : public QObject
{
public:
    explicit PlayedModule(dvs::MemoryTransport *line)
        : m_line(line)
    {
        connect(line->moduleEnd(), &QIODevice::readyRead, this, &PlayedModule::take);
    }

    QList<Act> script;
    quint16 setPoints[dvs::kDeviceCount] = {};
    int clampTo = -1;       // a set-point above this reads back as this
    QList<quint8> received; // every command's code, in order
    QList<quint16> values;

    int count(quint8 code) const { return int(received.count(code)); }

private:
    void take()
    {
        m_inbox += m_line->moduleEnd()->readAll();
        while (m_inbox.size() >= dvs::kCommandFrameLength) {
            const QByteArray frame = m_inbox.left(dvs::kCommandFrameLength);
            m_inbox.remove(0, dvs::kCommandFrameLength);
            quint8 code = 0;
            quint16 value = 0;
            QVERIFY(dvs::parseCommandFrame(frame, &code, &value));
            handle(code, value);
        }
    }

    void handle(quint8 code, quint16 value)
    {
        received.append(code);
        values.append(value);
        if (!m_held.isEmpty()) {
            m_line->moduleEnd()->write(m_held);
            m_held.clear();
        }
        if (code != dvs::kStatusQuery && code != dvs::kParameterQuery) {
            for (int d = 0; d < dvs::kDeviceCount; ++d) {
                if (code == dvs::setPointCode(dvs::Device(d)))
                    setPoints[d] = clampTo >= 0 && value > clampTo ? quint16(clampTo) : value;
            }
            return;
        }
        const Act act = script.isEmpty() ? Act::Answer : script.takeFirst();
        const bool status = code == dvs::kStatusQuery;
        const QByteArray answer = status
            ? dvs::testing::statusFrameOfWord(100)
            : dvs::testing::parameterFrame(setPoints[0], setPoints[1], setPoints[2], setPoints[3]);
        switch (act) {
        case Act::Answer:
            m_line->moduleEnd()->write(answer);
            break;
        case Act::Silent:
            break;
        case Act::Garble:
            m_line->moduleEnd()->write(status ? dvs::testing::parameterFrame(1) : dvs::testing::statusFrameOfWord(1));
            break;
        case Act::Hold:
            m_held = answer;
            break;
        case Act::Vanish:
            m_line->hangUp(QStringLiteral("unplugged"));
            break;
        }
    }

    dvs::MemoryTransport *m_line;
    QByteArray m_inbox;
    QByteArray m_held;
};

// A client with its line and module, its port opened.
struct Bench {
    explicit Bench(const ClientPolicy &policy)
        : client(policy)
    {
        auto *line = new dvs::MemoryTransport;
        client.link()->setTransport(line);
        module = std::make_unique<PlayedModule>(line);
        QFile(path()).open(QIODevice::WriteOnly);
        client.setPortName(path());
    }
    QString path() const { return dir.filePath(QStringLiteral("ttyMEM0")); }
    dvs::MemoryTransport *line() const { return static_cast<dvs::MemoryTransport *>(client.link()->transport()); }

    QTemporaryDir dir;
    ModuleClient client;
    std::unique_ptr<PlayedModule> module;
};

ClientPolicy waiting(int retries = 2)
{
    ClientPolicy p;
    p.timeoutMs = 50;
    p.retries = retries;
    return p;
}

// Collects a command's result.
struct Outcome {
    bool done = false;
    CommandResult result;
    ModuleClient::Done callback()
    {
        return [this](const CommandResult &r) {
            done = true;
            result = r;
        };
    }
};

} // namespace

Q_DECLARE_METATYPE(Act)
Q_DECLARE_METATYPE(Failure::Kind)

class TestModuleClient : public QObject
{
    Q_OBJECT

private slots:
    void queryAgainstModule_data();
    void queryAgainstModule();
    void silenceIsToldOnceAndAnsweringAgain();
    void commandsGoAheadOfWaitingQueries();
    void setPointReadBack_data();
    void setPointReadBack();
    void commandPastItsDeadlineNeverReachesTheModule();
    void withoutTimeOutEveryCommandLeavesAtOnce();
    void lostDeviceComesBackAndPollingGoesOn();
    void closedByTheOperatorStaysClosed();
    void refusedOpeningIsTriedAgain();
    void pollsNeverOverlap();
};

// One status query against each behaviour of the module: 50 ms a try, two retries.
void TestModuleClient::queryAgainstModule_data()
{
    QTest::addColumn<QList<Act>>("script");
    QTest::addColumn<Failure::Kind>("kind");
    QTest::addColumn<int>("queriesSent");
    QTest::addColumn<QString>("reason");

    QTest::newRow("answers") << QList<Act> {} << Failure::None << 1 << QString();
    QTest::newRow("silent") << QList<Act> {Act::Silent, Act::Silent, Act::Silent} << Failure::NoAnswer << 3
                            << QStringLiteral("no answer to the status query (3 tries, 0.05 s each)");
    QTest::newRow("answers the last try") << QList<Act> {Act::Silent, Act::Silent} << Failure::None << 3 << QString();
    QTest::newRow("late, taken at the retry") << QList<Act> {Act::Hold} << Failure::None << 2 << QString();
    QTest::newRow("garbles") << QList<Act> {Act::Garble, Act::Garble, Act::Garble} << Failure::BadAnswer << 3
                             << QStringLiteral("no fitting answer to the status query (3 tries, 0.05 s each); "
                                               "the last frame was a parameter frame");
    QTest::newRow("garbles, then answers") << QList<Act> {Act::Garble} << Failure::None << 2 << QString();
    QTest::newRow("vanishes") << QList<Act> {Act::Vanish} << Failure::Lost << 1
                              << QStringLiteral("the device went away");
}

void TestModuleClient::queryAgainstModule()
{
    QFETCH(QList<Act>, script);
    QFETCH(Failure::Kind, kind);
    QFETCH(int, queriesSent);
    QFETCH(QString, reason);

    Bench b(waiting());
    QVERIFY(!b.client.open().failed());
    b.module->script = script;
    QSignalSpy lost(&b.client, &ModuleClient::lost);
    Outcome o;
    b.client.requestStatus(o.callback());
    QTRY_VERIFY_WITH_TIMEOUT(o.done, 30000);
    QCOMPARE(o.result.failure.kind, kind);
    QCOMPARE(o.result.failure.reason, reason);
    QCOMPARE(o.result.hasStatus, kind == Failure::None);
    QCOMPARE(b.module->count(dvs::kStatusQuery), queriesSent);
    QCOMPARE(lost.count(), kind == Failure::Lost ? 1 : 0);
}

void TestModuleClient::silenceIsToldOnceAndAnsweringAgain()
{
    Bench b(waiting(0));
    QVERIFY(!b.client.open().failed());
    QSignalSpy silent(&b.client, &ModuleClient::silent);
    QSignalSpy answering(&b.client, &ModuleClient::answering);
    QSignalSpy pollFailed(&b.client, &ModuleClient::pollFailed);
    b.module->script = {Act::Answer, Act::Silent, Act::Silent, Act::Silent};
    b.client.startPolling(60, true);
    // Three polls missed in a row: one silence; the fifth answers again.
    QTRY_VERIFY_WITH_TIMEOUT(answering.count() == 2, 30000);
    b.client.stopPolling();
    QCOMPARE(silent.count(), 1);
    QCOMPARE(silent.at(0).at(0).value<Failure>().kind, Failure::NoAnswer);
    QCOMPARE(pollFailed.count(), 3);
    QVERIFY(b.client.isAnswering());
}

// The module takes its time with the first query; meanwhile two queries, a
// set and a pump are asked for: the commands go first, in their order.
void TestModuleClient::commandsGoAheadOfWaitingQueries()
{
    Bench b(waiting(3));
    QVERIFY(!b.client.open().failed());
    b.module->script = {Act::Silent, Act::Silent};
    QStringList finished;
    const auto note = [&finished](const QString &what) {
        return [&finished, what](const CommandResult &r) { finished << what + (r.done() ? "" : " failed"); };
    };
    b.client.requestStatus(note(QStringLiteral("status 1")));
    b.client.query(note(QStringLiteral("query 2")));
    b.client.requestStatus(note(QStringLiteral("status 3")));
    b.client.setCurrent(dvs::Device::Laser, 120, true, note(QStringLiteral("set laser")));
    b.client.switchPump(dvs::Device::Raman, true, note(QStringLiteral("pump raman")));
    b.client.setCurrent(dvs::Device::Raman, 900, false, note(QStringLiteral("set raman")));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 6, 30000);
    QCOMPARE(finished, QStringList({"status 1", "set laser", "pump raman", "set raman", "query 2", "status 3"}));
    const QList<quint8> wire {dvs::kStatusQuery, dvs::kStatusQuery, dvs::kStatusQuery, // two tries unanswered
        dvs::setPointCode(dvs::Device::Laser), dvs::kParameterQuery, dvs::pumpOnCode(dvs::Device::Raman),
        dvs::setPointCode(dvs::Device::Raman), dvs::kStatusQuery, dvs::kParameterQuery, dvs::kStatusQuery};
    QCOMPARE(b.module->received, wire);
}

void TestModuleClient::setPointReadBack_data()
{
    QTest::addColumn<int>("clampTo");
    QTest::addColumn<QList<Act>>("script");
    QTest::addColumn<Failure::Kind>("kind");
    QTest::addColumn<QString>("reason");

    QTest::newRow("reads back what was written") << -1 << QList<Act> {} << Failure::None << QString();
    QTest::newRow("reads back less") << 100 << QList<Act> {} << Failure::Mismatch
                                     << QStringLiteral("the probe set-point reads 100 after writing 120");
    QTest::newRow("read-back garbled") << -1 << QList<Act> {Act::Garble, Act::Garble} << Failure::BadAnswer
                                       << QStringLiteral("no fitting answer to the parameter query (2 tries, 0.05 s "
                                                         "each); the last frame was a status frame");
}

void TestModuleClient::setPointReadBack()
{
    QFETCH(int, clampTo);
    QFETCH(QList<Act>, script);
    QFETCH(Failure::Kind, kind);
    QFETCH(QString, reason);

    Bench b(waiting(1));
    QVERIFY(!b.client.open().failed());
    b.module->clampTo = clampTo;
    b.module->script = script;
    Outcome o;
    b.client.setCurrent(dvs::Device::ProbeEdfa, 120, true, o.callback());
    QTRY_VERIFY_WITH_TIMEOUT(o.done, 30000);
    QCOMPARE(o.result.failure.kind, kind);
    QCOMPARE(o.result.failure.reason, reason);
    QCOMPARE(o.result.hasSetPoints, kind != Failure::BadAnswer);
    if (o.result.hasSetPoints)
        QCOMPARE(int(o.result.setPoints.setPoints[int(dvs::Device::ProbeEdfa)]), clampTo >= 0 ? clampTo : 120);
}

// A set waits behind a query to a silent module; it may wait 100 ms, the
// query takes three tries of 50 ms: it ends as expired and is never written.
void TestModuleClient::commandPastItsDeadlineNeverReachesTheModule()
{
    Bench b(waiting(2));
    QVERIFY(!b.client.open().failed());
    b.module->script = {Act::Silent, Act::Silent, Act::Silent};
    Outcome query, set, later;
    b.client.requestStatus(query.callback());
    b.client.setCurrent(dvs::Device::Laser, 50, true, set.callback(), QDeadlineTimer(100));
    QTRY_VERIFY_WITH_TIMEOUT(set.done, 30000);
    QVERIFY(query.done);
    QCOMPARE(set.result.failure.kind, Failure::Expired);
    QVERIFY(!b.module->received.contains(dvs::setPointCode(dvs::Device::Laser)));
    // The queue goes on after it.
    b.client.setCurrent(dvs::Device::Laser, 60, true, later.callback(), QDeadlineTimer(30000));
    QTRY_VERIFY_WITH_TIMEOUT(later.done, 30000);
    QVERIFY2(later.result.done(), qPrintable(later.result.failure.reason));
}

// The panel's policy: no query waits; each command is on the wire when the
// call returns, whether the module answers or not, and is never repeated.
void TestModuleClient::withoutTimeOutEveryCommandLeavesAtOnce()
{
    Bench b(ClientPolicy {});
    QVERIFY(!b.client.open().failed());
    b.module->script = {Act::Silent, Act::Silent};
    int done = 0;
    const auto count = [&done](const CommandResult &r) { done += r.done() ? 1 : 0; };
    b.client.requestStatus(count);
    b.client.requestParameters(count);
    b.client.setCurrent(dvs::Device::Laser, 77, false, count);
    b.client.switchPump(dvs::Device::Laser, false, count);
    QCOMPARE(done, 4);
    QCOMPARE(b.line()->moduleEnd()->bytesAvailable(), 4 * dvs::kCommandFrameLength);
    QSignalSpy silent(&b.client, &ModuleClient::silent);
    QVERIFY(QTest::qWaitFor([&b] { return b.module->received.size() == 4; }, 30000));
    QCOMPARE(b.module->received,
        QList<quint8>({dvs::kStatusQuery, dvs::kParameterQuery, dvs::setPointCode(dvs::Device::Laser),
            dvs::pumpOffCode(dvs::Device::Laser)}));
    QCOMPARE(b.module->values.at(2), quint16(77));
    QCOMPARE(silent.count(), 0);
}

// Looking for the lost device: it comes back (its path exists again) and the
// polls asked for before the loss go on; the alarms' feed sees it all.
void TestModuleClient::lostDeviceComesBackAndPollingGoesOn()
{
    ClientPolicy p;
    p.reopen = ClientPolicy::Reopen::WhenPresent;
    p.reopenIntervalMs = 20;
    Bench b(p);
    QVERIFY(!b.client.open().failed());
    QSignalSpy lost(&b.client, &ModuleClient::lost);
    QSignalSpy reopened(&b.client, &ModuleClient::reopened);
    QSignalSpy polling(&b.client, &ModuleClient::pollingChanged);
    b.client.startPolling(40, false);
    QTRY_VERIFY_WITH_TIMEOUT(b.module->count(dvs::kStatusQuery) >= 1, 30000);
    QFile::remove(b.path());
    b.line()->hangUp(QStringLiteral("unplugged"));
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 30000);
    QCOMPARE(lost.at(0).at(1).toString(), QStringLiteral("unplugged"));
    QVERIFY(!b.client.isOpen());
    QVERIFY(b.client.isReopening());
    QVERIFY(!b.client.isPolling());
    const int before = b.module->count(dvs::kStatusQuery);
    QVERIFY(reopened.isEmpty());

    QFile(b.path()).open(QIODevice::WriteOnly);
    QTRY_COMPARE_WITH_TIMEOUT(reopened.count(), 1, 30000);
    QVERIFY(b.client.isOpen());
    QVERIFY(b.client.isPolling());
    QTRY_VERIFY_WITH_TIMEOUT(b.module->count(dvs::kStatusQuery) > before, 30000);
    QCOMPARE(polling.count(), 3); // on, off at the loss, on again
    QCOMPARE(polling.at(2).at(0).toBool(), true);
}

void TestModuleClient::closedByTheOperatorStaysClosed()
{
    ClientPolicy p;
    p.reopen = ClientPolicy::Reopen::WhenPresent;
    Bench b(p);
    QVERIFY(!b.client.open().failed());
    b.client.startPolling(1000, false);
    QSignalSpy closed(&b.client, &ModuleClient::closed);
    b.client.close();
    QCOMPARE(closed.count(), 1);
    QVERIFY(!b.client.isReopening());
    QVERIFY(!b.client.isPolling());
    // Opened again by the operator, it does not poll until asked.
    QVERIFY(!b.client.open().failed());
    QVERIFY(!b.client.isPolling());
    Outcome o;
    b.client.close();
    b.client.requestStatus(o.callback());
    QVERIFY(o.done);
    QCOMPARE(o.result.failure.kind, Failure::NotOpen);
}

// The bridge's policy: a port that will not open is tried again until it does.
void TestModuleClient::refusedOpeningIsTriedAgain()
{
    ClientPolicy p = waiting(0);
    p.reopen = ClientPolicy::Reopen::Retry;
    p.reopenIntervalMs = 20;
    p.setPointsOnOpen = true;
    Bench b(p);
    dvs::PortOpenFailure busy;
    busy.kind = dvs::PortOpenFailure::Busy;
    busy.systemError = QStringLiteral("Device or resource busy");
    b.line()->refuseOpen(busy);
    QSignalSpy openFailed(&b.client, &ModuleClient::openFailed);
    QSignalSpy silent(&b.client, &ModuleClient::silent);
    QSignalSpy opened(&b.client, &ModuleClient::opened);
    b.client.startPolling(1000, true);
    const Failure f = b.client.open();
    QCOMPARE(f.kind, Failure::Unavailable);
    QCOMPARE(f.reason, QStringLiteral("held by another program (Device or resource busy); close it first"));
    QTRY_VERIFY_WITH_TIMEOUT(openFailed.count() >= 2, 30000);
    QCOMPARE(silent.count(), 1);
    b.line()->acceptOpen();
    QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, 30000);
    // The set-points first, then the first poll.
    QTRY_COMPARE_WITH_TIMEOUT(b.module->received.size(), 2, 30000);
    QCOMPARE(b.module->received, QList<quint8>({dvs::kParameterQuery, dvs::kStatusQuery}));
    QTRY_VERIFY(b.client.isAnswering());
}

// Polls every 10 ms to a module whose answers take three tries of 50 ms: the
// ticks in between are taken by the poll under way, never sent beside it.
void TestModuleClient::pollsNeverOverlap()
{
    Bench b(waiting(2));
    QVERIFY(!b.client.open().failed());
    b.module->script = {Act::Silent, Act::Silent, Act::Answer, Act::Silent, Act::Silent};
    QSignalSpy answered(&b.client, &ModuleClient::statusAnswered);
    QSignalSpy pollFailed(&b.client, &ModuleClient::pollFailed);
    b.client.startPolling(10, true);
    QTRY_VERIFY_WITH_TIMEOUT(answered.count() >= 2, 30000);
    b.client.stopPolling();
    // Each answered poll took its tries in turn: 3 then 3 sends for two answers.
    QCOMPARE(b.module->received.mid(0, 6).count(dvs::kStatusQuery), 6);
    QVERIFY(b.client.pollsStarted() <= answered.count() + 1);
    QCOMPARE(pollFailed.count(), 0);
}

QTEST_GUILESS_MAIN(TestModuleClient)
#include "tst_moduleclient.moc"
