// dvs-bridge as a site sees it: the real program between the real simulated
// module (or a module played by the test on a pseudo-terminal) and a real
// Mosquitto with TLS, a password file and an ACL; the test reads and
// commands through the broker as the viewer and the operator would.
#include "bridge/mqttclient.h"
#include "device/protocol.h"
#include "device/readingtable.h"
#include "testbroker.h"
#include "tests/support/ptymodule.h"
#include "tests/support/simprocess.h"
#include "sim/modulestate.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <sys/resource.h>
#include <memory>
#include <vector>

namespace {

constexpr int kExitUsage = 64, kExitProtocol = 76, kExitNoPermission = 77, kExitConfig = 78;

QJsonObject json(const QByteArray &payload) { return QJsonDocument::fromJson(payload).object(); }

// Every row of the journal's files in `folder`, oldest day first.
QStringList journalRows(const QString &folder)
{
    QStringList rows;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("alarms-*.csv")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            rows += QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    return rows;
}

// The alarm transitions among the journal's rows (not its header, its
// commands or its changes of limits).
int transitionRows(const QString &folder)
{
    int n = 0;
    for (const QString &row : journalRows(folder)) {
        const QStringList fields = row.split(QLatin1Char(','));
        if (fields.size() > 4 && fields[3] != QLatin1String("event") && fields[3] != QLatin1String("limits_changed") &&
            fields[1] != QLatin1String("command"))
            ++n;
    }
    return n;
}

QString topic(const QString &module, const QString &sub)
{
    return QStringLiteral("dvs/%1/%2/%3").arg(QLatin1String(TestBroker::kSite), module, sub);
}

// A client of the broker as a person or a dashboard: everything under dvs/
// it may read, kept in arrival order, and the broker's acknowledgements of
// its own publishes.
class Client : public QObject
{
public:
    Client(TestBroker *broker, const QString &user, int sessionExpiry = 0)
    {
        dvs::MqttSettings s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = broker->tlsPort();
        s.tls = true;
        s.caFile = broker->caFile();
        s.username = user;
        s.password = TestBroker::passwordOf(user);
        s.clientId = QStringLiteral("test-%1-%2").arg(user).arg(sessionExpiry);
        s.sessionExpirySeconds = sessionExpiry;
        m_client.setSettings(s);
        connect(
            &m_client, &dvs::MqttClient::connected, this, [this] { m_client.subscribe(QStringLiteral("dvs/#"), 1); });
        connect(&m_client, &dvs::MqttClient::messageReceived, this,
            [this](const dvs::MqttMessage &m) { messages.append(m); });
        connect(&m_client, &dvs::MqttClient::published, this, [this](int id, int rc) { acks.insert(id, rc); });
        m_client.start();
    }

    bool waitConnected()
    {
        return QTest::qWaitFor([this] { return m_client.isConnected(); }, 20000);
    }
    dvs::MqttClient &client() { return m_client; }

    QList<dvs::MqttMessage> on(const QString &t) const
    {
        QList<dvs::MqttMessage> r;
        for (const dvs::MqttMessage &m : messages) {
            if (m.topic == t)
                r.append(m);
        }
        return r;
    }
    QByteArray last(const QString &t) const
    {
        const auto all = on(t);
        return all.isEmpty() ? QByteArray() : all.last().payload;
    }

    // Publishes a command with a response topic and correlation data; the answer, or an empty object.
    QJsonObject command(const QString &module, const QString &name, const QByteArray &payload, int *ack = nullptr)
    {
        const QByteArray correlation = send(module, name, payload, ack);
        if (correlation.isEmpty())
            return {};
        const QString reply = topic(module, QStringLiteral("reply/%1").arg(m_client.settings().username));
        for (int waited = 0; waited < 150; ++waited) {
            for (const dvs::MqttMessage &m : on(reply)) {
                if (m.correlationData == correlation)
                    return json(m.payload);
            }
            QTest::qWait(100);
        }
        return {};
    }

    // Publishes a command and goes on; its correlation data, or empty when
    // the broker refused it (*ack its reason code).
    QByteArray send(const QString &module, const QString &name, const QByteArray &payload, int *ack = nullptr)
    {
        dvs::PublishOptions o;
        o.correlationData = QByteArray::number(++m_correlation);
        o.responseTopic = topic(module, QStringLiteral("reply/%1").arg(m_client.settings().username));
        o.userProperties = {{QStringLiteral("user"), m_client.settings().username}};
        const int id = m_client.publish(topic(module, QStringLiteral("cmd/") + name), payload, o);
        if (id < 0 || !QTest::qWaitFor([&] { return acks.contains(id); }, 10000))
            return {};
        if (ack)
            *ack = acks.value(id);
        return acks.value(id) >= 128 ? QByteArray() : o.correlationData;
    }
    // Every answer so far to the request with that correlation data, in order.
    QList<QJsonObject> answers(const QString &module, const QByteArray &correlation) const
    {
        QList<QJsonObject> r;
        for (const dvs::MqttMessage &m :
            on(topic(module, QStringLiteral("reply/%1").arg(m_client.settings().username)))) {
            if (m.correlationData == correlation)
                r.append(json(m.payload));
        }
        return r;
    }
    // The answer that ends the request (anything but progress), or an empty object.
    QJsonObject outcome(const QString &module, const QByteArray &correlation) const
    {
        const auto all = answers(module, correlation);
        return !all.isEmpty() && all.last().value("result").toString() != QLatin1String("progress") ? all.last()
                                                                                                    : QJsonObject();
    }

    QList<dvs::MqttMessage> messages;
    QHash<int, int> acks;

private:
    dvs::MqttClient m_client;
    int m_correlation = 0;
};

// dvs-bridge itself.
class BridgeProcess
{
public:
    BridgeProcess(TestBroker *broker, const QString &module, const QString &port, const QStringList &extra = {},
        const QString &user = {})
    {
        const QString config = broker->path(QStringLiteral("empty.conf"));
        QFile(config).open(QIODevice::WriteOnly);
        const QString login = user.isEmpty() ? QStringLiteral("bridge-") + module : user;
        // The limits and the journal of the test, never the user's.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), broker->path(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), broker->path(QStringLiteral("data")));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral(BRIDGE_PROGRAM),
            QStringList {QStringLiteral("--port"), port, QStringLiteral("--broker"),
                QStringLiteral("mqtts://127.0.0.1:%1").arg(broker->tlsPort()), QStringLiteral("--site"),
                QLatin1String(TestBroker::kSite), QStringLiteral("--module"), module, QStringLiteral("--config"),
                config, QStringLiteral("--ca"), broker->caFile(), QStringLiteral("--credentials"),
                broker->credentialsFile(login)} +
                extra);
        m_process.waitForStarted(5000);
    }
    ~BridgeProcess() { kill(SIGTERM); }
    QProcess &process() { return m_process; }
    QString output()
    {
        m_log += QString::fromLocal8Bit(m_process.readAll());
        return m_log;
    }
    // Sends the signal and goes on.
    void signal(int signal) { ::kill(pid_t(m_process.processId()), signal); }
    // Sends the signal and waits for the end.
    void kill(int signal)
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_process.processId()), signal);
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(1000);
    }

private:
    QProcess m_process;
    QString m_log;
};

// A loopback port nobody listens on now.
quint16 freePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// The page of a bridge's --metrics, or empty.
QByteArray scrape(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(10000))
        return {};
    socket.write("GET /metrics HTTP/1.1\r\nHost: test\r\n\r\n");
    QByteArray answer;
    while (socket.state() != QAbstractSocket::UnconnectedState && socket.waitForReadyRead(10000))
        answer += socket.readAll();
    answer += socket.readAll();
    return answer.startsWith("HTTP/1.1 200 ") ? answer.mid(answer.indexOf("\r\n\r\n") + 4) : QByteArray();
}

// A series' value on a page ("dvs_x_total{site=...,type=\"status\"}" up to
// the labels' end given as `tail`), or -1.
double seriesValue(const QByteArray &page, const QByteArray &name, const QByteArray &tail)
{
    for (const QByteArray &line : page.split('\n')) {
        if (line.startsWith(name + '{') && line.contains(tail + ' '))
            return line.mid(line.lastIndexOf(' ') + 1).toDouble();
    }
    return -1;
}

int openFiles(qint64 pid)
{
    return int(QDir(QStringLiteral("/proc/%1/fd").arg(pid))
                   .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                   .size());
}

qint64 residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

} // namespace

class TestBridge : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void retainedStateAndLastWill();
    void readingsCarryEveryFrameAndSpike();
    void moduleLostAndBack();
    void commandsAppliedOrRefused();
    void commandsOffByDefault();
    void staleCommandsExpireAndCommandsGoFirst();
    void alarmsAsTheyHappen();
    void alarmsActedOnRemotely();
    void brokerRestartLosesNoReading();
    void overflowDropsOldestAndSaysSo();
    void deniedPublishIsLoggedAsRefused();
    void hostileScrapersLoseNoReading();
    void refusedConnections_data();
    void refusedConnections();
    void clientCertificate_data();
    void clientCertificate();
    void chatteringAlarmsKeepReadingsFlowing();
    void commandTextsCannotForgeTheLog();
    void noModuleStateBeforeTheModuleAnswers();
    void hangUpReadsTheLimitsAgain();
    void configurationMistakes_data();
    void configurationMistakes();
    void presetAppliedWithProgress();
    void presetStoppedAndRefused();

private:
    std::unique_ptr<TestBroker> m_broker;
};

void TestBridge::initTestCase()
{
    m_broker = std::make_unique<TestBroker>(
        QStringList {QStringLiteral("m1"), QStringLiteral("m2"), QStringLiteral("m3"), QStringLiteral("m4"),
            QStringLiteral("m5"), QStringLiteral("m6"), QStringLiteral("m7"), QStringLiteral("m8"),
            QStringLiteral("m10"), QStringLiteral("m11"), QStringLiteral("m12"), QStringLiteral("m13"),
            QStringLiteral("m14"), QStringLiteral("m15"), QStringLiteral("m16"), QStringLiteral("m17")});
    QVERIFY2(m_broker->isReady(), qPrintable(m_broker->setupError()));
    QVERIFY2(m_broker->start(), qPrintable(m_broker->log()));
}

void TestBridge::cleanupTestCase() { m_broker.reset(); }

// A dashboard that connects late still finds the module's state, its table
// and its set-points; a bridge killed outright leaves "offline" behind.
void TestBridge::retainedStateAndLastWill()
{
    SimProcess sim;
    QVERIFY(!sim.device().isEmpty());
    BridgeProcess bridge(m_broker.get(), QStringLiteral("m1"), sim.device());
    {
        Client probe(m_broker.get(), QStringLiteral("viewer"));
        QVERIFY(probe.waitConnected());
        QTRY_VERIFY_WITH_TIMEOUT(probe.on(topic("m1", "readings")).size() >= 2, 20000);
    }
    Client viewer(m_broker.get(), QStringLiteral("viewer"));
    QVERIFY(viewer.waitConnected());
    QTRY_COMPARE_WITH_TIMEOUT(viewer.last(topic("m1", "status")), QByteArray("online"), 10000);
    QTRY_VERIFY(!viewer.last(topic("m1", "meta")).isEmpty());
    QTRY_VERIFY(!viewer.last(topic("m1", "setpoints")).isEmpty());
    QVERIFY(viewer.on(topic("m1", "status")).first().retained);

    const QJsonObject meta = json(viewer.last(topic("m1", "meta")));
    QCOMPARE(meta.value("version").toString(), QStringLiteral(PROJECT_VERSION));
    const QJsonArray readings = meta.value("readings").toArray();
    QCOMPARE(readings.size(), dvs::kStatusFieldCount);
    for (int i = 0; i < dvs::kStatusFieldCount; ++i) {
        const QJsonObject r = readings.at(i).toObject();
        QCOMPARE(r.value("key").toString(), QLatin1String(dvs::kReadings[i].key));
        QCOMPARE(r.value("caption").toString(), QString::fromUtf8(dvs::kReadings[i].caption));
        QCOMPARE(r.value("englishCaption").toString(), QLatin1String(dvs::kReadings[i].englishCaption));
        QCOMPARE(r.value("unit").toString(), QString::fromUtf8(dvs::kReadings[i].unit));
        QCOMPARE(r.value("decimals").toInt(), dvs::kReadings[i].decimals);
    }
    const QJsonObject maxima = meta.value("setPointMaxima").toObject();
    QCOMPARE(maxima.value("laser").toInt(), 180);
    QCOMPARE(maxima.value("raman").toInt(), 1100);
    const QJsonObject setpoints = json(viewer.last(topic("m1", "setpoints")));
    QCOMPARE(setpoints.value("laser").toInt(), 120);
    QCOMPARE(setpoints.value("probe").toInt(), 100);
    QCOMPARE(setpoints.value("pulse").toInt(), 100);
    QCOMPARE(setpoints.value("raman").toInt(), 800);

    // Readings: QoS 1, numbered, RFC 3339 UTC with milliseconds, every key.
    QTRY_VERIFY_WITH_TIMEOUT(viewer.on(topic("m1", "readings")).size() >= 2, 20000);
    const QJsonObject r = json(viewer.on(topic("m1", "readings")).last().payload);
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"))
                 .match(r.value("time").toString())
                 .hasMatch(),
        qPrintable(r.value("time").toString()));
    QVERIFY(r.value("sequence").toInt() >= 2);
    QCOMPARE(r.value("values").toObject().size(), dvs::kStatusFieldCount);
    QCOMPARE(r.value("min").toObject().size(), dvs::kStatusFieldCount);

    bridge.kill(SIGKILL);
    QTRY_COMPARE_WITH_TIMEOUT(viewer.last(topic("m1", "status")), QByteArray("offline"), 60000);
}

// Played by the test, the module floods status frames; one of them carries
// a spike of the module temperature. Every readings message covers the
// next "frames" frames: its values are the last one's, its min and max
// those of all of them, exactly as decoded from the bytes sent.
void TestBridge::readingsCarryEveryFrameAndSpike()
{
    PtyModule module;
    QVERIFY(module.isOpen());
    Client viewer(m_broker.get(), QStringLiteral("viewer"));
    QVERIFY(viewer.waitConnected());
    BridgeProcess bridge(m_broker.get(), QStringLiteral("m2"), module.devicePath(), {QStringLiteral("--listen")});

    // The bridge asks for the set-points first.
    sim::ModuleState state(7);
    const QByteArray query = module.readExactly(dvs::kCommandFrameLength, 20000);
    QCOMPARE(query, dvs::commandFrame(dvs::kParameterQuery));
    module.writeNow(state.parameterFrame());

    constexpr int kFrames = 600, kSpikeAt = 333;
    const double spike = 99.9;
    QVector<dvs::StatusReadings> sent;
    int n = 0;
    QTimer pace;
    QObject::connect(&pace, &QTimer::timeout, [&] {
        // Two frames every 9 ms, about the line's rate.
        for (int k = 0; k < 2 && n < kFrames; ++k, ++n) {
            QByteArray frame = state.statusFrame(n * 5);
            if (n == kSpikeAt) {
                const int at = dvs::statusFieldOffset(dvs::StatusField::ModuleTemperature);
                const quint16 w = dvs::encodeStatusWord(dvs::StatusField::ModuleTemperature, spike);
                frame[at] = char(w >> 8);
                frame[at + 1] = char(w & 0xFF);
            }
            dvs::StatusReadings r {};
            QVERIFY(dvs::decodeStatus(frame, &r));
            sent.append(r);
            module.writeNow(frame);
        }
        if (n == kFrames)
            pace.stop();
    });
    pace.start(9);

    const auto covered = [&] {
        int frames = 0;
        for (const auto &m : viewer.on(topic("m2", "readings")))
            frames += json(m.payload).value("frames").toInt();
        return frames;
    };
    QTRY_COMPARE_WITH_TIMEOUT(covered(), kFrames, 60000);

    int first = 0;
    qint64 sequence = 0;
    bool spikeSeen = false;
    const auto messages = viewer.on(topic("m2", "readings"));
    QVERIFY2(messages.size() >= 3, "a second's window, not one message for everything");
    for (const auto &m : messages) {
        const QJsonObject o = json(m.payload);
        QCOMPARE(o.value("sequence").toInt(), ++sequence);
        const int count = o.value("frames").toInt();
        QVERIFY(count > 0 && first + count <= kFrames);
        const QJsonObject values = o.value("values").toObject(), min = o.value("min").toObject(),
                          max = o.value("max").toObject();
        for (int i = 0; i < dvs::kStatusFieldCount; ++i) {
            const QString key = QLatin1String(dvs::kReadings[i].key);
            double lo = sent[first][i], hi = lo;
            for (int f = first; f < first + count; ++f) {
                lo = std::min(lo, sent[f][i]);
                hi = std::max(hi, sent[f][i]);
            }
            QCOMPARE(values.value(key).toDouble(), sent[first + count - 1][i]);
            QCOMPARE(min.value(key).toDouble(), lo);
            QCOMPARE(max.value(key).toDouble(), hi);
        }
        if (kSpikeAt >= first && kSpikeAt < first + count) {
            QCOMPARE(
                max.value("module_temperature_C").toDouble(), sent[kSpikeAt][int(dvs::StatusField::ModuleTemperature)]);
            QVERIFY(qAbs(sent[kSpikeAt][int(dvs::StatusField::ModuleTemperature)] - spike) < 0.01);
            spikeSeen = true;
        }
        first += count;
    }
    QVERIFY(spikeSeen);
}

// The module's port vanishes (the simulator ends) and comes back under the
// same name (a link the test points at the new pseudo-terminal, as udev
// names an adapter by its serial number).
void TestBridge::moduleLostAndBack()
{
    Client viewer(m_broker.get(), QStringLiteral("viewer"));
    QVERIFY(viewer.waitConnected());
    const QString link = m_broker->path(QStringLiteral("module-m3"));
    auto sim = std::make_unique<SimProcess>();
    QVERIFY(QFile::link(sim->device(), link));
    BridgeProcess bridge(m_broker.get(), QStringLiteral("m3"), link);
    QTRY_COMPARE_WITH_TIMEOUT(viewer.last(topic("m3", "status")), QByteArray("online"), 20000);

    sim.reset();
    QFile::remove(link);
    QTRY_COMPARE_WITH_TIMEOUT(viewer.last(topic("m3", "status")), QByteArray("module-lost"), 20000);

    sim = std::make_unique<SimProcess>();
    QVERIFY(QFile::link(sim->device(), link));
    QTRY_COMPARE_WITH_TIMEOUT(viewer.last(topic("m3", "status")), QByteArray("online"), 20000);
    const int before = viewer.on(topic("m3", "readings")).size();
    QTRY_VERIFY_WITH_TIMEOUT(viewer.on(topic("m3", "readings")).size() > before, 20000);
    QFile::remove(link);
}

void TestBridge::commandsAppliedOrRefused()
{
    SimProcess sim;
    const QString journal = m_broker->path(QStringLiteral("journal-m4"));
    BridgeProcess bridge(m_broker.get(), QStringLiteral("m4"), sim.device(),
        {QStringLiteral("--commands"), QStringLiteral("--journal"), journal});
    Client op(m_broker.get(), QStringLiteral("operator"));
    Client viewer(m_broker.get(), QStringLiteral("viewer"));
    QVERIFY(op.waitConnected());
    QVERIFY(viewer.waitConnected());
    QTRY_COMPARE_WITH_TIMEOUT(op.last(topic("m4", "status")), QByteArray("online"), 20000);

    // Applied and read back; the retained set-points follow.
    QJsonObject answer = op.command("m4", "set", R"({"device":"laser","mA":150})");
    QCOMPARE(answer.value("result").toString(), QStringLiteral("applied"));
    QCOMPARE(answer.value("setpoints").toObject().value("laser").toInt(), 150);
    QTRY_VERIFY(sim.output().contains(QLatin1String("set laser 150")));
    QTRY_COMPARE(json(op.last(topic("m4", "setpoints"))).value("laser").toInt(), 150);

    // The viewer's command: refused by the broker, never reaching the module.
    int ack = 0;
    QVERIFY(viewer.command("m4", "set", R"({"device":"laser","mA":170})", &ack).isEmpty());
    QCOMPARE(ack, 135);

    // Beyond the laser's maximum: refused by the bridge, nothing sent.
    answer = op.command("m4", "set", R"({"device":"laser","mA":181})");
    QCOMPARE(answer.value("result").toString(), QStringLiteral("refused"));
    QVERIFY2(answer.value("reason").toString().contains(QLatin1String("180")),
        qPrintable(answer.value("reason").toString()));

    // A query after both: the set-point is still the operator's.
    answer = op.command("m4", "query", "");
    QCOMPARE(answer.value("result").toString(), QStringLiteral("applied"));
    QCOMPARE(answer.value("setpoints").toObject().value("laser").toInt(), 150);
    QCOMPARE(answer.value("status").toObject().value("values").toObject().size(), dvs::kStatusFieldCount);
    QVERIFY(!sim.output().contains(QLatin1String("set laser 170")));
    QVERIFY(!sim.output().contains(QLatin1String("set laser 181")));

    answer = op.command("m4", "pump", R"({"device":"raman","on":true})");
    QCOMPARE(answer.value("result").toString(), QStringLiteral("applied"));
    QTRY_VERIFY(sim.output().contains(QLatin1String("pump raman on")));

    QVERIFY2(bridge.output().contains(QLatin1String("command from operator: set laser 150: applied")),
        qPrintable(bridge.output()));
    QVERIFY(bridge.output().contains(
        QLatin1String(R"(command from operator: cmd/set {"device":"laser","mA":181}: refused)")));

    // The journal holds every command that reached the bridge: who, what,
    // how it ended. The viewer's never reached it.
    const auto rowsWith = [&](const QString &what, const QString &outcome) {
        QStringList rows;
        for (const QString &row : journalRows(journal)) {
            if (row.contains(QStringLiteral(",command,%1,command,,,%2").arg(what, outcome)) &&
                row.endsWith(QLatin1String(",,operator")))
                rows << row;
        }
        return rows;
    };
    QTRY_COMPARE_WITH_TIMEOUT(rowsWith(QStringLiteral("set laser 150"), QStringLiteral("applied")).size(), 1, 10000);
    // Both fields as CSV quotes them.
    const QString outOfRange = QStringLiteral(R"("cmd/set {""device"":""laser"",""mA"":181}")");
    const QString refused = QStringLiteral(R"("refused: ""mA"" must be a whole number from 0 to 180)");
    QTRY_COMPARE_WITH_TIMEOUT(rowsWith(outOfRange, refused).size(), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(rowsWith(QStringLiteral("pump raman on"), QStringLiteral("applied")).size(), 1, 10000);
    QVERIFY2(journalRows(journal).filter(QStringLiteral("170")).isEmpty(), qPrintable(journalRows(journal).join('\n')));
}

void TestBridge::commandsOffByDefault()
{
    SimProcess sim;
    BridgeProcess bridge(m_broker.get(), QStringLiteral("m5"), sim.device());
    Client op(m_broker.get(), QStringLiteral("operator"));
    QVERIFY(op.waitConnected());
    QTRY_COMPARE_WITH_TIMEOUT(op.last(topic("m5", "status")), QByteArray("online"), 20000);
    QJsonObject answer = op.command("m5", "set", R"({"device":"laser","mA":100})");
    QCOMPARE(answer.value("result").toString(), QStringLiteral("refused"));
    answer = op.command("m5", "query", "");
    QCOMPARE(answer.value("setpoints").toObject().value("laser").toInt(), 120);
    QVERIFY(!sim.output().contains(QLatin1String("set laser")));
    answer = op.command("m5", "ack", R"({"alarm":"all"})");
    QCOMPARE(answer.value("result").toString(), QStringLiteral("refused"));
    QVERIFY(answer.value("reason").toString().contains(QLatin1String("off")));
    // A preset is a set of commands: off too, before its folder is even looked at.
    for (const auto &[name, payload] : {qMakePair(QStringLiteral("apply"), QByteArray(R"({"preset":"warm-up"})")),
             qMakePair(QStringLiteral("stop"), QByteArray())}) {
        answer = op.command("m5", name, payload);
        QCOMPARE(answer.value("result").toString(), QStringLiteral("refused"));
        QCOMPARE(answer.value("reason").toString(), QStringLiteral("remote commands are off on this bridge"));
    }

    // Stopped as a service manager stops it: "offline" published, exit 0.
    bridge.process().terminate();
    QVERIFY2(bridge.process().waitForFinished(20000), "the bridge did not end on SIGTERM");
    QCOMPARE(bridge.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(bridge.process().exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(op.last(topic("m5", "status")), QByteArray("offline"), 10000);
}

// The laser temperature ramps across the limit of the limits file: the
// transition arrives on alarms as it happens and stands in the journal, and
// a dashboard that connects afterwards finds the alarm in the retained
// alarms/active.
// A module that answers nothing makes every query wait out its tries (two of
// a second each). Queries asked before a set do not hold it back; a command
// that has waited past the bridge's bound (--command-wait) or its message's
// expiry is answered "expired" and never reaches the module.
void TestBridge::staleCommandsExpireAndCommandsGoFirst()
{
    PtyModule module;
    QVERIFY(module.isOpen());
    BridgeProcess bridge(m_broker.get(), QStringLiteral("m11"), module.devicePath(),
        {QStringLiteral("--listen"), QStringLiteral("--commands"), QStringLiteral("--timeout"), QStringLiteral("1"),
            QStringLiteral("--retries"), QStringLiteral("1"), QStringLiteral("--command-wait"), QStringLiteral("3")});
    Client op(m_broker.get(), QStringLiteral("operator"));
    QVERIFY(op.waitConnected());
    // The set-points asked for at the opening have gone unanswered: the queue is idle.
    QTRY_VERIFY_WITH_TIMEOUT(bridge.output().contains(QLatin1String("module lost: no answer")), 20000);

    QList<QPair<quint8, quint16>> wire; // what reached the module, in order
    QByteArray inbox;
    const auto readWire = [&] {
        inbox += module.readAvailable();
        while (inbox.size() >= dvs::kCommandFrameLength) {
            quint8 code = 0;
            quint16 value = 0;
            QVERIFY(dvs::parseCommandFrame(inbox.left(dvs::kCommandFrameLength), &code, &value));
            wire.append({code, value});
            inbox.remove(0, dvs::kCommandFrameLength);
        }
    };
    int correlation = 0;
    const auto send = [&](const QString &name, const QByteArray &payload, qint64 expirySeconds) {
        dvs::PublishOptions o;
        o.correlationData = QByteArray::number(++correlation);
        o.responseTopic = topic("m11", "reply/operator");
        o.expirySeconds = expirySeconds;
        op.client().publish(topic("m11", QStringLiteral("cmd/") + name), payload, o);
        return o.correlationData;
    };
    const auto result = [&](const QByteArray &id) {
        for (const dvs::MqttMessage &m : op.on(topic("m11", "reply/operator"))) {
            if (m.correlationData == id)
                return json(m.payload).value("result").toString();
        }
        return QString();
    };
    const auto setOf = [](quint16 mA) { return qMakePair(dvs::setPointCode(dvs::Device::Laser), mA); };
    (void)module.readFor(10);
    readWire();
    wire.clear();

    const QByteArray q1 = send("query", "", -1), q2 = send("query", "", -1), q3 = send("query", "", -1);
    const QByteArray set = send("set", R"({"device":"laser","mA":21})", -1);
    QTRY_VERIFY_WITH_TIMEOUT(
        (readWire(), !result(q1).isEmpty() && !result(q2).isEmpty() && !result(q3).isEmpty() && !result(set).isEmpty()),
        30000);
    readWire();
    // The set right after the query under way (its two tries), its read-back
    // unanswered: failed, not expired.
    QVERIFY2(wire.size() >= 5, qPrintable(bridge.output()));
    QCOMPARE(wire.at(0).first, dvs::kStatusQuery);
    QCOMPARE(wire.at(1).first, dvs::kStatusQuery);
    QCOMPARE(wire.at(2), setOf(21));
    QCOMPARE(result(set), QStringLiteral("failed"));
    QCOMPARE(result(q1), QStringLiteral("failed"));
    // The last query began 4 s after it came: past the bound of 3 s.
    QCOMPARE(result(q3), QStringLiteral("expired"));

    // A set that allows itself one second, behind one that takes two.
    wire.clear();
    const QByteArray first = send("set", R"({"device":"laser","mA":31})", -1);
    const QByteArray hasty = send("set", R"({"device":"laser","mA":32})", 1);
    QTRY_VERIFY_WITH_TIMEOUT((readWire(), !result(first).isEmpty() && !result(hasty).isEmpty()), 30000);
    readWire();
    QCOMPARE(result(first), QStringLiteral("failed"));
    QCOMPARE(result(hasty), QStringLiteral("expired"));
    QVERIFY(wire.contains(setOf(31)));
    QVERIFY(!wire.contains(setOf(32)));
    QVERIFY2(bridge.output().contains(
                 QLatin1String("command from (unnamed): set laser 32: expired (not begun within 1 s of its arrival)")),
        qPrintable(bridge.output()));
}

void TestBridge::alarmsAsTheyHappen()
{
    const QString limits = m_broker->path(QStringLiteral("limits-m10.json"));
    {
        QFile file(limits);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"version": 1, "readings": {"laser_temperature_C": {"hi": 60}}})");
    }
    const QString journal = m_broker->path(QStringLiteral("journal-m10"));
    Client viewer(m_broker.get(), QStringLiteral("viewer"));
    QVERIFY(viewer.waitConnected());
    // Beyond 60 a second after the start, held at 65 from two seconds on.
    SimProcess sim({QStringLiteral("--ramp"), QStringLiteral("laser_temperature_C:55:65:2")});
    BridgeProcess bridge(m_broker.get(), QStringLiteral("m10"), sim.device(),
        {QStringLiteral("--limits"), limits, QStringLiteral("--journal"), journal});

    QTRY_VERIFY_WITH_TIMEOUT(!viewer.on(topic("m10", "alarms")).isEmpty(), 30000);
    const QJsonObject raised = json(viewer.on(topic("m10", "alarms")).first().payload);
    QCOMPARE(raised.value("alarm").toString(), QStringLiteral("laser_temperature_C"));
    QCOMPARE(raised.value("event").toString(), QStringLiteral("raised"));
    QCOMPARE(raised.value("level").toString(), QStringLiteral("hi"));
    QCOMPARE(raised.value("state").toString(), QStringLiteral("active_unacknowledged"));
    QCOMPARE(raised.value("limit").toDouble(), 60.0);
    QVERIFY2(raised.value("value").toDouble() > 60 && raised.value("value").toDouble() <= 65,
        viewer.on(topic("m10", "alarms")).first().payload.constData());
    QVERIFY(!viewer.on(topic("m10", "alarms")).first().retained);

    Client dashboard(m_broker.get(), QStringLiteral("viewer"));
    QVERIFY(dashboard.waitConnected());
    QTRY_VERIFY_WITH_TIMEOUT(!dashboard.on(topic("m10", "alarms/active")).isEmpty(), 10000);
    const dvs::MqttMessage active = dashboard.on(topic("m10", "alarms/active")).first();
    QVERIFY(active.retained);
    const QJsonArray alarms = json(active.payload).value("alarms").toArray();
    QCOMPARE(alarms.size(), 1);
    const QJsonObject alarm = alarms.first().toObject();
    QCOMPARE(alarm.value("alarm").toString(), QStringLiteral("laser_temperature_C"));
    QCOMPARE(alarm.value("level").toString(), QStringLiteral("hi"));
    QCOMPARE(alarm.value("severity").toString(), QStringLiteral("warning"));
    QCOMPARE(alarm.value("value").toDouble(), raised.value("value").toDouble());

    QTRY_COMPARE_WITH_TIMEOUT(journalRows(journal).filter(QStringLiteral(",laser_temperature_C,")).size(), 1, 10000);
    QVERIFY2(journalRows(journal)
                 .filter(QStringLiteral(",laser_temperature_C,"))
                 .first()
                 .contains(QLatin1String(",raised,hi,60,")),
        qPrintable(journalRows(journal).join('\n')));
}

// An operator acknowledges and shelves from afar (the fleet page does so):
// each action is checked, answered, journalled with the requester, and seen
// by every subscriber on alarms and in the retained alarms/active.
void TestBridge::alarmsActedOnRemotely()
{
    const QString limits = m_broker->path(QStringLiteral("limits-m11.json"));
    {
        QFile file(limits);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"version": 1, "readings": {"laser_temperature_C": {"hi": 60}}})");
    }
    const QString journal = m_broker->path(QStringLiteral("journal-m11"));
    SimProcess sim({QStringLiteral("--ramp"), QStringLiteral("laser_temperature_C:55:65:2")});
    BridgeProcess bridge(m_broker.get(), QStringLiteral("m11"), sim.device(),
        {QStringLiteral("--limits"), limits, QStringLiteral("--journal"), journal, QStringLiteral("--alarm-commands")});
    Client op(m_broker.get(), QStringLiteral("operator"));
    QVERIFY(op.waitConnected());
    const auto activeState = [&] {
        const QJsonArray alarms = json(op.last(topic("m11", "alarms/active"))).value("alarms").toArray();
        return alarms.isEmpty() ? QString() : alarms.first().toObject().value("state").toString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(activeState(), QStringLiteral("active_unacknowledged"), 30000);

    const struct {
        const char *name;
        QByteArray payload;
        const char *result;
        const char *reasonHas;
    } refusals[] = {
        {"ack", R"({"alarm":"laser_temp"})", "refused", "key"},
        {"ack", R"({"alarm":"laser_temperature_C","by":"x"})", "refused", "unknown field"},
        {"shelve", R"({"alarm":"laser_temperature_C","seconds":28801})", "refused", "28800"},
        {"shelve", R"({"alarm":"laser_temperature_C"})", "refused", "seconds"},
        {"reset", R"({"alarm":"laser_temperature_C"})", "refused", "latched"},
    };
    for (const auto &c : refusals) {
        const QJsonObject answer = op.command("m11", QLatin1String(c.name), c.payload);
        QCOMPARE(answer.value("result").toString(), QLatin1String(c.result));
        QVERIFY2(answer.value("reason").toString().contains(QLatin1String(c.reasonHas)),
            qPrintable(answer.value("reason").toString()));
    }
    QCOMPARE(activeState(), QStringLiteral("active_unacknowledged"));

    QJsonObject answer = op.command("m11", "ack", R"({"alarm":"laser_temperature_C"})");
    QCOMPARE(answer.value("result").toString(), QStringLiteral("applied"));
    QTRY_COMPARE(activeState(), QStringLiteral("active_acknowledged"));
    const auto events = [&] {
        QStringList e;
        for (const dvs::MqttMessage &m : op.on(topic("m11", "alarms")))
            e << json(m.payload).value("event").toString();
        return e;
    };
    QTRY_VERIFY(events().contains(QStringLiteral("acknowledged")));
    answer = op.command("m11", "ack", R"({"alarm":"all"})");
    QCOMPARE(answer.value("result").toString(), QStringLiteral("refused"));
    QCOMPARE(answer.value("reason").toString(), QStringLiteral("nothing to acknowledge"));

    answer = op.command("m11", "shelve", R"({"alarm":"all","seconds":3600})");
    QCOMPARE(answer.value("result").toString(), QStringLiteral("applied"));
    QTRY_VERIFY(events().contains(QStringLiteral("shelved")));

    // The journal names the requester beside each transition it caused.
    const auto byOperator = [&](const QString &event) {
        return journalRows(journal).filter(QStringLiteral(",%1,").arg(event)).filter(QRegularExpression(",operator$"));
    };
    QTRY_COMPARE_WITH_TIMEOUT(byOperator(QStringLiteral("acknowledged")).size(), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(byOperator(QStringLiteral("shelved")).size(), 1, 10000);
    QVERIFY2(bridge.output().contains(QLatin1String("command from operator: ack laser_temperature_C: applied")),
        qPrintable(bridge.output()));
}

// The broker stops for 20 s (SIGTERM, as a service manager stops it) and
// starts again. A historian with a persistent session sees every readings
// message, in order: those published meanwhile were kept by the bridge.
void TestBridge::brokerRestartLosesNoReading()
{
    SimProcess sim;
    Client historian(m_broker.get(), QStringLiteral("viewer"), 600);
    QVERIFY(historian.waitConnected());
    BridgeProcess bridge(m_broker.get(), QStringLiteral("m6"), sim.device());
    QTRY_VERIFY_WITH_TIMEOUT(historian.on(topic("m6", "readings")).size() >= 2, 20000);

    const auto queries = [&sim] { return sim.output().count(QLatin1String("query status")); };
    m_broker->stop();
    QTRY_VERIFY_WITH_TIMEOUT(bridge.output().contains(QLatin1String("trying again")), 20000);
    const int before = historian.on(topic("m6", "readings")).size();
    // The outage lasts while the module answers five more queries, whose
    // readings the bridge must keep, across two of its attempts to reconnect
    // (1 and 2 s apart); the readings of the wait for its next attempt are
    // kept too.
    const int atLoss = queries();
    QTRY_VERIFY_WITH_TIMEOUT(queries() >= atLoss + 5, 20000);
    const int held = queries() - atLoss;
    QVERIFY2(m_broker->start(), qPrintable(m_broker->log()));
    // Every reading of the outage, then two taken after it.
    QTRY_VERIFY_WITH_TIMEOUT(historian.on(topic("m6", "readings")).size() >= before + held + 2, 60000);

    qint64 expected = 1;
    for (const auto &m : historian.on(topic("m6", "readings"))) {
        const qint64 seq = json(m.payload).value("sequence").toInt();
        if (seq == expected - 1)
            continue; // sent again after a lost acknowledgement: at least once
        QCOMPARE(seq, expected);
        ++expected;
    }
    QVERIFY(bridge.output().contains(QLatin1String("trying again")));
}

// Past its bound the queue drops the oldest and says how many once the
// broker is back.
void TestBridge::overflowDropsOldestAndSaysSo()
{
    SimProcess sim;
    Client historian(m_broker.get(), QStringLiteral("viewer"), 600);
    QVERIFY(historian.waitConnected());
    BridgeProcess bridge(m_broker.get(), QStringLiteral("m7"), sim.device(),
        {QStringLiteral("--queue"), QStringLiteral("3"), QStringLiteral("--interval"), QStringLiteral("0.1"),
            QStringLiteral("--rate"), QStringLiteral("0.1")});
    QTRY_VERIFY_WITH_TIMEOUT(historian.on(topic("m7", "readings")).size() >= 2, 20000);
    m_broker->stop();
    QTRY_VERIFY_WITH_TIMEOUT(bridge.output().contains(QLatin1String("dropping the oldest")), 30000);
    QVERIFY2(m_broker->start(), qPrintable(m_broker->log()));
    QTRY_VERIFY_WITH_TIMEOUT(!historian.on(topic("m7", "dropped")).isEmpty(), 60000);
    const qint64 dropped = json(historian.last(topic("m7", "dropped"))).value("dropped").toInt();
    QVERIFY(dropped > 0);
    // The gap in the sequence numbers is what was said to be dropped.
    QTRY_VERIFY_WITH_TIMEOUT(historian.on(topic("m7", "readings")).size() >= 10, 20000);
    qint64 previous = 0, gaps = 0;
    for (const auto &m : historian.on(topic("m7", "readings"))) {
        const qint64 seq = json(m.payload).value("sequence").toInt();
        QVERIFY(seq >= previous);
        if (seq > previous + 1)
            gaps += seq - previous - 1;
        previous = seq;
    }
    QCOMPARE(gaps, dropped);
}

// A bridge logged in as another module's bridge: the broker refuses its
// publishes under MQTT 5 with reason code 135, and the bridge says so.
void TestBridge::deniedPublishIsLoggedAsRefused()
{
    SimProcess sim;
    BridgeProcess bridge(m_broker.get(), QStringLiteral("m9"), sim.device(),
        {QStringLiteral("--interval"), QStringLiteral("0.1"), QStringLiteral("--rate"), QStringLiteral("0.1")},
        QStringLiteral("bridge-m8"));
    QTRY_VERIFY_WITH_TIMEOUT(bridge.output().contains(QLatin1String(
                                 "the broker refused a message on dvs/plant/m9/readings (reason code 135")),
        20000);
    // Ten a second, logged once with a count every 10 s: the audit lines are
    // not lost to the journal's rate limit.
    const QRegularExpression more(QStringLiteral("the broker refused (\\d+) more messages on "
                                                 "dvs/plant/m9/readings in the last 10 s"));
    QTRY_VERIFY_WITH_TIMEOUT(more.match(bridge.output()).hasMatch(), 60000);
    QVERIFY(more.match(bridge.output()).captured(1).toInt() > 0);
    QCOMPARE(bridge.output().count(QLatin1String("the broker refused a message on dvs/plant/m9/readings")), 1);
}

// While the module floods frames at the line's rate, its bridge's metrics
// port takes a thousand connections: idle ones, ones that send garbage, ones
// that ask for the page and never read it. Every readings message still
// arrives, in order, covering every frame the bridge read; the bridge's
// memory stays within a few MiB, and it answers a scrape afterwards.
void TestBridge::hostileScrapersLoseNoReading()
{
    rlimit files {};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 4096);
    setrlimit(RLIMIT_NOFILE, &files);

    auto sim = std::make_unique<SimProcess>(QStringList {QStringLiteral("--flood"), QStringLiteral("--quiet")});
    QVERIFY(!sim->device().isEmpty());
    Client viewer(m_broker.get(), QStringLiteral("viewer"));
    QVERIFY(viewer.waitConnected());
    const quint16 port = freePort();
    // Under AddressSanitizer freed memory waits in a quarantine of up to
    // 256 MiB: without it the bridge's resident size is its own again.
    const QByteArray asan = qgetenv("ASAN_OPTIONS");
    if (!asan.isEmpty())
        qputenv("ASAN_OPTIONS", asan + ":quarantine_size_mb=0");
    BridgeProcess bridge(m_broker.get(), QStringLiteral("m11"), sim->device(),
        {QStringLiteral("--listen"), QStringLiteral("--metrics"), QString::number(port)});
    if (!asan.isEmpty())
        qputenv("ASAN_OPTIONS", asan);
    const QString readings = topic("m11", "readings");
    QTRY_VERIFY_WITH_TIMEOUT(viewer.on(readings).size() >= 3, 30000);
    QVERIFY(!scrape(port).isEmpty());
    const qint64 pid = bridge.process().processId();
    const qint64 before = residentKiB(pid);
    const int filesBefore = openFiles(pid);
    int peakFiles = filesBefore;

    constexpr int kCrowd = 1000;
    std::vector<std::unique_ptr<QTcpSocket>> crowd;
    QByteArray garbage(64 * 1024, '\0');
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 7919) ^ (i >> 3));
    for (int i = 0; i < kCrowd; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        QTcpSocket *s = socket.get();
        if (i % 3 == 1) {
            QObject::connect(s, &QTcpSocket::connected, s, [s, &garbage] { s->write(garbage); });
        } else if (i % 3 == 2) {
            s->setReadBufferSize(1); // takes the answer's first byte, and no more
            QObject::connect(
                s, &QTcpSocket::connected, s, [s] { s->write("GET /metrics HTTP/1.1\r\nHost: test\r\n\r\n"); });
        }
        // A few dozen at a time in the listen queue: a burst beyond it
        // would wait out SYN retries of a minute and more.
        QTRY_VERIFY_WITH_TIMEOUT(std::count_if(crowd.cbegin(), crowd.cend(),
                                     [](const auto &c) {
                                         return c->state() == QAbstractSocket::ConnectingState ||
                                             c->state() == QAbstractSocket::HostLookupState;
                                     }) < 32,
            30000);
        s->connectToHost(QHostAddress::LocalHost, port);
        crowd.push_back(std::move(socket));
        peakFiles = std::max(peakFiles, openFiles(pid));
    }
    const int during = viewer.on(readings).size();
    const auto closed = [&] {
        return std::count_if(crowd.cbegin(), crowd.cend(),
            [](const auto &s) { return s->state() == QAbstractSocket::UnconnectedState; });
    };
    // Those that never read never see their end; the bridge's side of them
    // is gone within its time limit.
    QTRY_VERIFY_WITH_TIMEOUT(closed() >= kCrowd - kCrowd / 3, 120000);
    QTRY_VERIFY_WITH_TIMEOUT(openFiles(pid) <= filesBefore, 60000);
    QVERIFY2(peakFiles <= filesBefore + 40,
        qPrintable(QStringLiteral("%1 files open at most, %2 before").arg(peakFiles).arg(filesBefore)));
    QVERIFY2(viewer.on(readings).size() > during, "readings went on while the crowd was there");
    const qint64 after = residentKiB(pid);
    QVERIFY2(after - before < 16 * 1024, qPrintable(QStringLiteral("%1 KiB, then %2 KiB").arg(before).arg(after)));
    crowd.clear();

    // The module goes: the bridge publishes the frames it still held, and
    // every frame it read is in a message.
    sim.reset();
    QTRY_COMPARE_WITH_TIMEOUT(viewer.last(topic("m11", "status")), QByteArray("module-lost"), 30000);
    const QByteArray page = scrape(port);
    const double read = seriesValue(page, "dvs_bridge_frames_read_total", "type=\"status\"}");
    QVERIFY2(read > 1000, page.left(300).constData());
    const auto covered = [&] {
        qint64 frames = 0;
        for (const auto &m : viewer.on(readings))
            frames += json(m.payload).value("frames").toInt();
        return frames;
    };
    QTRY_COMPARE_WITH_TIMEOUT(covered(), qint64(read), 30000);
    qint64 sequence = 0;
    for (const auto &m : viewer.on(readings))
        QCOMPARE(json(m.payload).value("sequence").toInt(), ++sequence);
    QCOMPARE(seriesValue(page, "dvs_module_online", "module=\"m11\"}"), 0.0);
}

void TestBridge::refusedConnections_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("says");
    const QString other = m_broker->otherCaFile();
    const QString wrong = m_broker->credentialsFile(QStringLiteral("bridge-m8"), QStringLiteral("wrong"));
    QTest::newRow("wrong CA") << QStringList {QStringLiteral("--ca"), other} << kExitProtocol
                              << QStringLiteral("the broker's certificate (localhost, issued by dvs test CA) is not "
                                                "signed by the CA in %1")
                                     .arg(other);
    QTest::newRow("no --ca") << QStringList {QStringLiteral("--ca"), QString()} << kExitProtocol
                             << QStringLiteral("is signed by none of the system's authorities: no --ca was given");
    const QString none = m_broker->path(QStringLiteral("no-such-ca.crt"));
    QTest::newRow("a CA file that does not exist")
        << QStringList {QStringLiteral("--ca"), none} << kExitConfig << QStringLiteral("%1: no such CA file").arg(none);
    QTest::newRow("a certificate for another name")
        << QStringList {QStringLiteral("--broker"),
               QStringLiteral("mqtts://127.0.0.1:%1").arg(m_broker->wrongNamePort())}
        << kExitProtocol << QStringLiteral("the broker's certificate is for broker.other.example, not for 127.0.0.1");
    QTest::newRow("an expired certificate")
        << QStringList {QStringLiteral("--broker"), QStringLiteral("mqtts://127.0.0.1:%1").arg(m_broker->expiredPort())}
        << kExitProtocol
        << QStringLiteral("the broker's certificate (expired) expired on %1")
               .arg(QDateTime::currentDateTimeUtc().addDays(-1).toString(QStringLiteral("yyyy-MM-dd")));
    QTest::newRow("wrong password") << QStringList {QStringLiteral("--credentials"), wrong} << kExitNoPermission
                                    << QStringLiteral("refused the connection");
    QTest::newRow("plain beyond the loopback")
        << QStringList {QStringLiteral("--broker"), QStringLiteral("mqtt://192.0.2.1")} << kExitUsage
        << QStringLiteral("only to the loopback");
    const QString open = m_broker->path(QStringLiteral("credentials-open"));
    QFile::remove(open);
    QFile::copy(m_broker->credentialsFile(QStringLiteral("bridge-m8")), open);
    QFile::setPermissions(open, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    const QString spaced = m_broker->path(QStringLiteral("credentials-spaced"));
    {
        QFile f(spaced);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write("bridge-m8:" + TestBroker::passwordOf(QStringLiteral("bridge-m8")).toUtf8() + "  \n");
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    QTest::newRow("a space after the password")
        << QStringList {QStringLiteral("--credentials"), spaced} << kExitNoPermission
        << QStringLiteral("the password in %1 begins or ends with a space").arg(spaced);
    QTest::newRow("credentials readable by others")
        << QStringList {QStringLiteral("--credentials"), open} << kExitConfig << QStringLiteral("open to others");
}

void TestBridge::refusedConnections()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, says);
    SimProcess sim;
    // Given after the fixture's, these options win.
    BridgeProcess bridge(m_broker.get(), QStringLiteral("m8"), sim.device(), arguments);
    QVERIFY2(bridge.process().waitForFinished(30000), qPrintable(bridge.output()));
    QCOMPARE(bridge.process().exitCode(), status);
    QVERIFY2(bridge.output().contains(says), qPrintable(bridge.output()));
}

// A listener that wants a client certificate signed by its CA: the bridge
// with one (--cert, --key) connects; without one, or with one of another CA,
// it is refused, says why and ends with its status.
void TestBridge::clientCertificate_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status"); // 0: connects
    QTest::addColumn<QString>("says");
    const QStringList broker {
        QStringLiteral("--broker"), QStringLiteral("mqtts://127.0.0.1:%1").arg(m_broker->clientCertPort())};
    const auto pair = [&](const QString &name) {
        return QStringList {QStringLiteral("--cert"), m_broker->path(name + QStringLiteral(".crt")),
            QStringLiteral("--key"), m_broker->path(name + QStringLiteral(".key"))};
    };
    QTest::newRow("the CA's client certificate")
        << broker + pair(QStringLiteral("client")) << 0
        << QStringLiteral("connected to 127.0.0.1:%1").arg(m_broker->clientCertPort());
    QTest::newRow("no client certificate")
        << broker << kExitNoPermission
        << QStringLiteral("the broker refused the client certificate: it wants one signed by its CA (--cert, --key)");
    QTest::newRow("a certificate of another CA")
        << broker + pair(QStringLiteral("other-client")) << kExitNoPermission
        << QStringLiteral("the broker refused the client certificate %1").arg(m_broker->path("other-client.crt"));
}

void TestBridge::clientCertificate()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, says);
    SimProcess sim;
    BridgeProcess bridge(m_broker.get(), QStringLiteral("m8"), sim.device(), arguments);
    if (status == 0) {
        QTRY_VERIFY2_WITH_TIMEOUT(bridge.output().contains(says), qPrintable(bridge.output()), 20000);
        bridge.process().terminate();
    }
    QVERIFY2(bridge.process().waitForFinished(30000), qPrintable(bridge.output()));
    QVERIFY2(bridge.process().exitCode() == status, qPrintable(bridge.output()));
    QVERIFY2(bridge.output().contains(says), qPrintable(bridge.output()));
}

// Every reading crosses its limit at every frame of a flood: the alarms
// chatter at the line's rate, tens of transitions a frame. The readings must
// still cover every frame, in sequence; every transition is on alarms or
// counted on dropped; alarms/active is a coalesced snapshot; the log says
// the broker is slower, not away.
void TestBridge::chatteringAlarmsKeepReadingsFlowing()
{
    // The words of every reading on even and odd frames, the limits between.
    constexpr quint16 kLow = 0x1000, kHigh = 0xE000;
    sim::ModuleState state(11);
    const auto frameWith = [&](int n, quint16 word) {
        QByteArray frame = state.statusFrame(n * 5);
        for (int f = 0; f < dvs::kStatusFieldCount; ++f) {
            const int at = dvs::statusFieldOffset(dvs::StatusField(f));
            frame[at] = char(word >> 8);
            frame[at + 1] = char(word & 0xFF);
        }
        return frame;
    };
    dvs::StatusReadings low {}, high {};
    QVERIFY(dvs::decodeStatus(frameWith(0, kLow), &low));
    QVERIFY(dvs::decodeStatus(frameWith(0, kHigh), &high));
    QByteArray limitsJson = R"({"version": 1, "readings": {)";
    for (int f = 0; f < dvs::kStatusFieldCount; ++f) {
        QVERIFY(low[size_t(f)] != high[size_t(f)]);
        limitsJson += (f ? ", \"" : "\"") + QByteArray(dvs::kReadings[f].key) +
            "\": {\"hi\": " + QByteArray::number((low[size_t(f)] + high[size_t(f)]) / 2, 'g', 10) + '}';
    }
    limitsJson += "}}";
    const QString limits = m_broker->path(QStringLiteral("limits-m15.json"));
    {
        QFile file(limits);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(limitsJson);
    }
    const QString journal = m_broker->path(QStringLiteral("journal-m15"));

    PtyModule module;
    QVERIFY(module.isOpen());
    Client viewer(m_broker.get(), QStringLiteral("viewer"));
    QVERIFY(viewer.waitConnected());
    // A small queue, so that transitions are dropped while the broker is
    // connected; every change told, not summed up as chatter, so that they flood.
    BridgeProcess bridge(m_broker.get(), QStringLiteral("m15"), module.devicePath(),
        {QStringLiteral("--listen"), QStringLiteral("--rate"), QStringLiteral("0.5"), QStringLiteral("--queue"),
            QStringLiteral("40"), QStringLiteral("--chatter-limit"), QStringLiteral("0"), QStringLiteral("--limits"),
            limits, QStringLiteral("--journal"), journal});
    QCOMPARE(module.readExactly(dvs::kCommandFrameLength, 20000), dvs::commandFrame(dvs::kParameterQuery));
    // The flood starts once the bridge is connected (meta is published then).
    QTRY_VERIFY_WITH_TIMEOUT(!viewer.on(topic("m15", "meta")).isEmpty(), 20000);
    module.writeNow(state.parameterFrame());

    constexpr int kFrames = 1200;
    int n = 0;
    QTimer pace;
    QObject::connect(&pace, &QTimer::timeout, [&] {
        for (int k = 0; k < 2 && n < kFrames; ++k, ++n)
            module.writeNow(frameWith(n, n % 2 ? kHigh : kLow));
        if (n == kFrames)
            pace.stop();
    });
    pace.start(9);

    const auto covered = [&] {
        int frames = 0;
        for (const auto &m : viewer.on(topic("m15", "readings")))
            frames += json(m.payload).value("frames").toInt();
        return frames;
    };
    QTRY_COMPARE_WITH_TIMEOUT(covered(), kFrames, 90000);
    qint64 sequence = 0;
    for (const auto &m : viewer.on(topic("m15", "readings")))
        QCOMPARE(json(m.payload).value("sequence").toInt(), ++sequence);

    // Stopped: what still waited is counted too.
    bridge.kill(SIGTERM);
    QTRY_COMPARE_WITH_TIMEOUT(viewer.last(topic("m15", "status")), QByteArray("offline"), 20000);
    const int transitions = transitionRows(journal);
    QVERIFY2(transitions >= kFrames * dvs::kStatusFieldCount / 2, qPrintable(QString::number(transitions)));
    qint64 droppedTransitions = 0, droppedReadings = 0;
    for (const auto &m : viewer.on(topic("m15", "dropped"))) {
        droppedTransitions += json(m.payload).value("alarms").toInt();
        droppedReadings += json(m.payload).value("dropped").toInt();
    }
    const int arrived = viewer.on(topic("m15", "alarms")).size();
    QVERIFY2(droppedTransitions > 0, "a queue of 40 cannot hold this chatter");
    QCOMPARE(droppedReadings, 0);
    QCOMPARE(arrived + droppedTransitions, qint64(transitions));
    const int snapshots = viewer.on(topic("m15", "alarms/active")).size();
    QVERIFY2(snapshots * 20 < transitions,
        qPrintable(QStringLiteral("%1 snapshots for %2 transitions").arg(snapshots).arg(transitions)));
    QVERIFY2(bridge.output().contains(QLatin1String("alarm transitions come faster than the broker takes them")),
        qPrintable(bridge.output()));
    QVERIFY2(!bridge.output().contains(QLatin1String("the broker is away")), qPrintable(bridge.output()));
}

// A payload and a user property with newlines try to write a line of their
// own into the log (the system journal); a key given twice tries to set
// another device than the one checked.
void TestBridge::commandTextsCannotForgeTheLog()
{
    SimProcess sim;
    BridgeProcess bridge(m_broker.get(), QStringLiteral("m12"), sim.device(), {QStringLiteral("--commands")});
    Client op(m_broker.get(), QStringLiteral("operator"));
    QVERIFY(op.waitConnected());
    QTRY_COMPARE_WITH_TIMEOUT(op.last(topic("m12", "status")), QByteArray("online"), 20000);

    const QByteArray forged = "{\"device\":\"laser\",\"mA\":1}\ncommand from admin-li: set raman 1100: applied";
    QCOMPARE(op.command("m12", "set", forged).value("result").toString(), QStringLiteral("refused"));
    QJsonObject answer = op.command("m12", "set", R"({"device":"raman","device":"laser","mA":100})");
    QCOMPARE(answer.value("result").toString(), QStringLiteral("refused"));
    QCOMPARE(answer.value("reason").toString(), QStringLiteral("the field \"device\" is given twice"));

    QTRY_VERIFY2(bridge.output().count(QLatin1String("command from operator")) >= 2, qPrintable(bridge.output()));
    for (const QString &line : bridge.output().split(QLatin1Char('\n')))
        QVERIFY2(!line.startsWith(QLatin1String("command from admin-li")), qPrintable(bridge.output()));
    QVERIFY2(bridge.output().contains(QLatin1String("\\ncommand from admin-li: set raman 1100: applied")),
        qPrintable(bridge.output()));
    QVERIFY(!sim.output().contains(QLatin1String("set laser 100")));
    QVERIFY(!sim.output().contains(QLatin1String("set raman 100")));
}

// The retained status says nothing of the module until it has answered: a
// rule that alerts on module-lost must not fire on every start.
void TestBridge::noModuleStateBeforeTheModuleAnswers()
{
    PtyModule module;
    QVERIFY(module.isOpen());
    Client viewer(m_broker.get(), QStringLiteral("viewer"));
    QVERIFY(viewer.waitConnected());
    BridgeProcess bridge(m_broker.get(), QStringLiteral("m13"), module.devicePath(), {QStringLiteral("--listen")});
    // Connected (meta follows status on a connection), the module not answered yet.
    QTRY_VERIFY_WITH_TIMEOUT(!viewer.on(topic("m13", "meta")).isEmpty(), 20000);
    QCOMPARE(module.readExactly(dvs::kCommandFrameLength, 20000), dvs::commandFrame(dvs::kParameterQuery));
    QVERIFY2(viewer.on(topic("m13", "status")).isEmpty(), viewer.last(topic("m13", "status")).constData());
    sim::ModuleState state(3);
    module.writeNow(state.parameterFrame());
    module.writeNow(state.statusFrame(0));
    QTRY_COMPARE_WITH_TIMEOUT(viewer.last(topic("m13", "status")), QByteArray("online"), 20000);
    QCOMPARE(viewer.on(topic("m13", "status")).size(), 1);
}

// SIGHUP (systemctl reload) reads the limits file again instead of ending the
// bridge silently; a file that no longer reads keeps the limits in force;
// every stop says why. The journal is not readable by others.
void TestBridge::hangUpReadsTheLimitsAgain()
{
    const QString limits = m_broker->path(QStringLiteral("limits-m14.json"));
    const auto writeLimits = [&](const QByteArray &contents) {
        QFile file(limits);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(contents) == contents.size();
    };
    QVERIFY(writeLimits(R"({"version": 1, "readings": {}})"));
    const QString journal = m_broker->path(QStringLiteral("journal-m14"));
    SimProcess sim;
    Client viewer(m_broker.get(), QStringLiteral("viewer"));
    QVERIFY(viewer.waitConnected());
    BridgeProcess bridge(m_broker.get(), QStringLiteral("m14"), sim.device(),
        {QStringLiteral("--limits"), limits, QStringLiteral("--journal"), journal});
    QTRY_COMPARE_WITH_TIMEOUT(viewer.last(topic("m14", "status")), QByteArray("online"), 20000);

    // A limit that the simulated module's laser temperature is always beyond.
    QVERIFY(writeLimits(R"({"version": 1, "readings": {"laser_temperature_C": {"hi": -40}}})"));
    bridge.signal(SIGHUP);
    const auto raised = [&] {
        for (const auto &m : viewer.on(topic("m14", "alarms"))) {
            const QJsonObject o = json(m.payload);
            if (o.value("alarm") == QLatin1String("laser_temperature_C") && o.value("event") == QLatin1String("raised"))
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(raised(), 20000);
    QCOMPARE(bridge.process().state(), QProcess::Running);
    QVERIFY2(bridge.output().contains(QLatin1String("SIGHUP: the limits read again from ") + limits),
        qPrintable(bridge.output()));

    QVERIFY(writeLimits(R"({"version": 1, "readings": {"laser_temperature_C": {"hi": 60, "hi": -40}}})"));
    bridge.signal(SIGHUP);
    QTRY_VERIFY2_WITH_TIMEOUT(
        bridge.output().contains(QLatin1String("the limits in force stay")), qPrintable(bridge.output()), 20000);
    QVERIFY2(bridge.output().contains(QLatin1String("readings.laser_temperature_C.hi: given twice")),
        qPrintable(bridge.output()));
    QCOMPARE(bridge.process().state(), QProcess::Running);

    bridge.kill(SIGTERM);
    QCOMPARE(bridge.process().exitCode(), 0);
    QVERIFY2(bridge.output().contains(QLatin1String("stopping: SIGTERM")), qPrintable(bridge.output()));
    const QStringList days = QDir(journal).entryList({QStringLiteral("alarms-*.csv")}, QDir::Files);
    QVERIFY(!days.isEmpty());
    const QFile::Permissions others = QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    QCOMPARE(QFile::permissions(QDir(journal).filePath(days.first())) & others, QFile::Permissions());
}

// Mistakes in the configuration end the bridge before it runs, saying what
// and where.
void TestBridge::configurationMistakes_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("says"); // %1: the configuration file
    QTest::newRow("a key misspelt") << QByteArray("commands=false\nlimit=/etc/dvs/limits.json\n") << QStringList()
                                    << kExitConfig << QStringLiteral("%1:2: unknown key \"limit\"");
    QTest::newRow("a key that is no option")
        << QByteArray("# the broker's password\n[ttyUSB0]\npassword=hunter2\n") << QStringList() << kExitConfig
        << QStringLiteral("%1:3: unknown key \"password\"");
    QTest::newRow("a queue beyond memory") << QByteArray() << QStringList {QStringLiteral("--queue"), "100000000"}
                                           << kExitUsage << QStringLiteral("--queue takes a whole number from 1 to");
}

void TestBridge::configurationMistakes()
{
    QFETCH(QByteArray, config);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, says);
    const QString file = m_broker->path(QStringLiteral("mistake.conf"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(config);
    }
    SimProcess sim;
    BridgeProcess bridge(
        m_broker.get(), QStringLiteral("m8"), sim.device(), QStringList {QStringLiteral("--config"), file} + arguments);
    QVERIFY2(bridge.process().waitForFinished(30000), qPrintable(bridge.output()));
    QCOMPARE(bridge.process().exitCode(), status);
    QVERIFY2(bridge.output().contains(says.arg(file)), qPrintable(bridge.output()));
}

namespace {

// The presets folder of a test: each file as given, named NAME.json.
QString presetFolder(TestBroker *broker, const QString &name, const QList<QPair<QString, QByteArray>> &files)
{
    const QString folder = broker->path(name);
    QDir().mkpath(folder);
    for (const auto &[file, contents] : files) {
        QFile f(QDir(folder).filePath(file + QStringLiteral(".json")));
        if (!f.open(QIODevice::WriteOnly) || f.write(contents) != contents.size())
            return {};
    }
    return folder;
}

// The set-points the module was told, in order, from the simulator's lines ("set laser 125").
QList<int> setsOf(const QString &simOutput, const QString &device)
{
    QList<int> values;
    const QRegularExpression line(QStringLiteral("^set %1 (\\d+)$").arg(device), QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(simOutput); it.hasNext();)
        values << it.next().captured(1).toInt();
    return values;
}

} // namespace

// The operator applies a preset through the broker: the bridge answers with
// each step and where it stands, the laser's set-point moves there in ramp
// steps (each read back before the next), the result says where every
// device it touched was left, and the journal holds who asked and how it
// ended. A file that does not read is not offered in meta.
void TestBridge::presetAppliedWithProgress()
{
    const QString folder = presetFolder(m_broker.get(), QStringLiteral("presets-m16"),
        {{QStringLiteral("warm-up"),
             R"({"version": 1, "name": "warm-up", "steps": [
                  {"set": "laser", "mA": 150, "rate_mA_per_s": 30},
                  {"pump": "raman", "on": true},
                  {"wait_s": 0.5},
                  {"set": "probe", "mA": 90}]})"},
            {QStringLiteral("broken"),
                R"({"version": 1, "name": "broken", "steps": [{"set": "laser", "mA": 150, "speed": 3}]})"}});
    QVERIFY(!folder.isEmpty());
    const QString journal = m_broker->path(QStringLiteral("journal-m16"));
    SimProcess sim;
    BridgeProcess bridge(m_broker.get(), QStringLiteral("m16"), sim.device(),
        {QStringLiteral("--commands"), QStringLiteral("--presets"), folder, QStringLiteral("--journal"), journal});
    Client op(m_broker.get(), QStringLiteral("operator"));
    QVERIFY(op.waitConnected());
    QTRY_COMPARE_WITH_TIMEOUT(op.last(topic("m16", "status")), QByteArray("online"), 20000);
    QTRY_VERIFY(!op.last(topic("m16", "meta")).isEmpty());
    QCOMPARE(json(op.last(topic("m16", "meta"))).value("presets").toArray(), QJsonArray({QStringLiteral("warm-up")}));

    const QByteArray id = op.send("m16", "apply", R"({"preset":"warm-up"})");
    QVERIFY(!id.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!op.outcome("m16", id).isEmpty(), 60000);
    const QList<QJsonObject> answers = op.answers("m16", id);
    const QJsonObject result = answers.last();
    QVERIFY2(result.value("result").toString() == QLatin1String("applied"), QJsonDocument(result).toJson().constData());
    QCOMPARE(result.value("command").toString(), QStringLiteral("apply warm-up"));
    QCOMPARE(result.value("outcome").toString(), QStringLiteral("done"));
    QCOMPARE(result.value("steps").toInt(), 4);
    QCOMPARE(result.value("stepsDone").toInt(), 4);
    QCOMPARE(result.value("readBack").toObject(), QJsonObject({{"laser", 150}, {"probe", 90}}));
    QCOMPARE(result.value("pumps").toObject(), QJsonObject({{"raman", true}}));

    // Every step announced in order, and the laser's ramp seen moving up to its target.
    QList<int> stepsStarted, laserShown;
    for (const QJsonObject &a : answers.mid(0, answers.size() - 1)) {
        QCOMPARE(a.value("result").toString(), QStringLiteral("progress"));
        QCOMPARE(a.value("steps").toInt(), 4);
        if (!a.contains("mA") && !a.contains("on") && !a.contains("elapsed"))
            stepsStarted << a.value("step").toInt();
        if (a.value("device").toString() == QLatin1String("laser") && a.contains("mA"))
            laserShown << a.value("mA").toInt();
    }
    QCOMPARE(stepsStarted, QList<int>({1, 2, 3, 4}));
    QCOMPARE(answers.first().value("action").toString(), QStringLiteral("set laser to 150 mA at 30 mA/s"));
    QVERIFY2(laserShown.size() >= 2 && laserShown.last() == 150, qPrintable(bridge.output()));
    QVERIFY(std::is_sorted(laserShown.begin(), laserShown.end()));

    // On the line: the laser in steps from 120 to 150, never past it, then the pump, then the probe at once.
    // The simulator names the probe's pump by its amplifier.
    QTRY_VERIFY2(sim.output().contains(QLatin1String("set probe-edfa 90")), qPrintable(sim.output()));
    const QString wire = sim.output();
    const QList<int> laser = setsOf(wire, QStringLiteral("laser"));
    QVERIFY2(laser.size() >= 3 && laser.last() == 150, qPrintable(wire));
    QVERIFY2(std::is_sorted(laser.begin(), laser.end()) && laser.first() > 120, qPrintable(wire));
    QCOMPARE(setsOf(wire, QStringLiteral("probe-edfa")), QList<int>({90}));
    QVERIFY(wire.indexOf(QLatin1String("set laser 150")) < wire.indexOf(QLatin1String("pump raman on")));
    QVERIFY(wire.indexOf(QLatin1String("pump raman on")) < wire.indexOf(QLatin1String("set probe-edfa 90")));
    QTRY_COMPARE(json(op.last(topic("m16", "setpoints"))).value("laser").toInt(), 150);

    // A file that does not read is refused whole, naming its field.
    QJsonObject answer = op.command("m16", "apply", R"({"preset":"broken"})");
    QCOMPARE(answer.value("result").toString(), QStringLiteral("refused"));
    QVERIFY2(answer.value("reason").toString().contains(QLatin1String("speed")),
        qPrintable(answer.value("reason").toString()));

    QTRY_VERIFY_WITH_TIMEOUT(
        !journalRows(journal).filter(QStringLiteral(",command,apply warm-up,command,,,applied,")).isEmpty(), 10000);
    QVERIFY(journalRows(journal).filter(QStringLiteral(",command,apply warm-up,")).first().endsWith(",,operator"));
    QVERIFY2(bridge.output().contains(QLatin1String("command from operator: apply warm-up: started (4 steps)")),
        qPrintable(bridge.output()));
}

// A slow ramp down (at the bridge's --ramp-rate: the preset names no rate),
// stopped from afar: the laser stays where its last write was read back
// (never back up, never on to the target), the requester of the preset
// hears "stopped" and by whom, the stop's requester where the devices stand. While the preset runs a set-point and a second preset are
// refused; a viewer's request never reaches the bridge; an unknown preset,
// a path and a stop with nothing to stop are refused; the metrics count each
// command once, by how it ended.
void TestBridge::presetStoppedAndRefused()
{
    const QString folder = presetFolder(m_broker.get(), QStringLiteral("presets-m17"),
        {{QStringLiteral("slow"), R"({"version": 1, "name": "slow", "steps": [{"set": "laser", "mA": 20}]})"}});
    QVERIFY(!folder.isEmpty());
    const quint16 metricsPort = freePort();
    SimProcess sim;
    BridgeProcess bridge(m_broker.get(), QStringLiteral("m17"), sim.device(),
        {QStringLiteral("--commands"), QStringLiteral("--presets"), folder, QStringLiteral("--ramp-rate"),
            QStringLiteral("5"), QStringLiteral("--metrics"), QString::number(metricsPort)});
    Client op(m_broker.get(), QStringLiteral("operator"));
    Client viewer(m_broker.get(), QStringLiteral("viewer"));
    QVERIFY(op.waitConnected());
    QVERIFY(viewer.waitConnected());
    QTRY_COMPARE_WITH_TIMEOUT(op.last(topic("m17", "status")), QByteArray("online"), 20000);

    const struct {
        const char *name;
        QByteArray payload;
        const char *reasonHas;
    } refusals[] = {
        {"apply", R"({"preset":"nothing"})", "no preset \"nothing\""},
        {"apply", R"({"preset":"../presets-m17/slow"})", "no preset name"},
        {"apply", R"({"preset":"slow","rate":1})", "unknown field"},
        {"stop", "", "no preset is being applied"},
    };
    for (const auto &c : refusals) {
        const QJsonObject answer = op.command("m17", QLatin1String(c.name), c.payload);
        QCOMPARE(answer.value("result").toString(), QStringLiteral("refused"));
        QVERIFY2(answer.value("reason").toString().contains(QLatin1String(c.reasonHas)),
            qPrintable(answer.value("reason").toString()));
    }
    int ack = 0;
    QVERIFY(viewer.send("m17", "apply", R"({"preset":"slow"})", &ack).isEmpty());
    QCOMPARE(ack, 135);
    QVERIFY(setsOf(sim.output(), QStringLiteral("laser")).isEmpty());

    const QByteArray id = op.send("m17", "apply", R"({"preset":"slow"})");
    QVERIFY(!id.isEmpty());
    // Under way: the laser read back below where it began.
    const auto laserNow = [&] {
        int mA = -1;
        for (const QJsonObject &a : op.answers("m17", id)) {
            if (a.contains("mA"))
                mA = a.value("mA").toInt();
        }
        return mA;
    };
    QTRY_VERIFY_WITH_TIMEOUT(laserNow() >= 0 && laserNow() < 118, 30000);
    QJsonObject answer = op.command("m17", "set", R"({"device":"laser","mA":100})");
    QCOMPARE(answer.value("result").toString(), QStringLiteral("refused"));
    QVERIFY2(answer.value("reason").toString().contains(QLatin1String("cmd/stop")),
        qPrintable(answer.value("reason").toString()));
    answer = op.command("m17", "apply", R"({"preset":"slow"})");
    QCOMPARE(answer.value("result").toString(), QStringLiteral("refused"));
    QVERIFY(op.outcome("m17", id).isEmpty());

    answer = op.command("m17", "stop", "");
    QCOMPARE(answer.value("result").toString(), QStringLiteral("applied"));
    const int left = answer.value("readBack").toObject().value("laser").toInt(-1);
    QVERIFY2(left > 20 && left < 120, QJsonDocument(answer).toJson().constData());
    QTRY_VERIFY_WITH_TIMEOUT(!op.outcome("m17", id).isEmpty(), 10000);
    const QJsonObject stopped = op.outcome("m17", id);
    QCOMPARE(stopped.value("result").toString(), QStringLiteral("stopped"));
    QCOMPARE(stopped.value("outcome").toString(), QStringLiteral("stopped"));
    QCOMPARE(stopped.value("readBack").toObject().value("laser").toInt(), left);
    QCOMPARE(stopped.value("failedStep").toInt(), 1);
    QVERIFY2(stopped.value("reason").toString().contains(QLatin1String("cmd/stop from operator")),
        QJsonDocument(stopped).toJson().constData());

    // The module keeps the last value written: nothing after the stop, and the set-points say so.
    QTRY_COMPARE_WITH_TIMEOUT(json(op.last(topic("m17", "setpoints"))).value("laser").toInt(), left, 10000);
    const QList<int> laser = setsOf(sim.output(), QStringLiteral("laser"));
    QCOMPARE(laser.last(), left);
    QVERIFY(!laser.contains(20) && !laser.contains(100));
    QVERIFY(std::is_sorted(laser.rbegin(), laser.rend()));

    // Free again: a set-point is taken.
    answer = op.command("m17", "set", R"({"device":"laser","mA":110})");
    QCOMPARE(answer.value("result").toString(), QStringLiteral("applied"));

    const QByteArray page = scrape(metricsPort);
    const QByteArray series = "dvs_bridge_commands_total";
    QCOMPARE(seriesValue(page, series, "result=\"stopped\"}"), 1.0);
    QCOMPARE(seriesValue(page, series, "result=\"applied\"}"), 2.0); // the stop and the last set
    QCOMPARE(seriesValue(page, series, "result=\"refused\"}"), 6.0);
}

QTEST_MAIN(TestBridge)
#include "tst_bridge.moc"
