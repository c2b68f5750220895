// bench-bridge: N dvs-bridge processes at --rate full, each listening to a
// module that this program plays on a pseudo-terminal at line rate (217
// status frames a second), all publishing to one local Mosquitto, and one
// subscriber taking every readings message. Each frame carries its sequence
// number and the time it was written (in three of its current words, which
// the bridge publishes as readings), so the subscriber measures the time
// from the module's write to its own receipt and counts what never came.
// Prints one line of figures per run; bounded by --seconds.
//   bench-bridge --bridges N [--seconds S] [--warmup S] [--mosquitto PATH]
// --chatter: every reading but the sequence and the time's high word crosses
// its limit at every frame (limits at the middle of two values the frames
// alternate between), so the alarms chatter at the line's rate; the figures
// then add the alarm transitions (counted in the bridge's journal), those
// that arrived on alarms, those said dropped, the alarms/active snapshots
// and the bridge's peak memory.
#include "bridge/mqttclient.h"
#include "device/protocol.h"
#include "device/readingtable.h"
#include "sim/rawpty.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using dvs::StatusField;
constexpr StatusField kSequenceField = StatusField::PulseEdfaCurrent;
constexpr StatusField kTimeHighField = StatusField::RamanCurrent;
constexpr StatusField kTimeLowField = StatusField::ProbeEdfaCurrent;
constexpr double kLineRate = 217.0; // status frames a second at 115200 8N1

QElapsedTimer g_clock;
qint64 micros() { return g_clock.nsecsElapsed() / 1000; }

int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

void putWord(QByteArray *frame, StatusField f, quint16 w)
{
    const int at = dvs::statusFieldOffset(f);
    (*frame)[at] = char(w >> 8);
    (*frame)[at + 1] = char(w & 0xFF);
}

bool chattering(StatusField f) { return f != kSequenceField && f != kTimeHighField; }

// The words of the chattering readings on odd and even frames.
constexpr quint16 kLowWord = 0x1000, kHighWord = 0xE000;

QByteArray statusFrame(quint16 sequence, quint32 writtenUs, bool chatter = false)
{
    QByteArray frame = dvs::responseFrame(dvs::kStatusQuery, QByteArray(dvs::kStatusFrameMinLength - 7, '\0'));
    if (chatter) {
        for (int f = 0; f < dvs::kStatusFieldCount; ++f) {
            if (chattering(StatusField(f)))
                putWord(&frame, StatusField(f), sequence % 2 ? kHighWord : kLowWord);
        }
    }
    putWord(&frame, kSequenceField, sequence);
    putWord(&frame, kTimeHighField, quint16(writtenUs >> 16));
    putWord(&frame, kTimeLowField, quint16(writtenUs & 0xFFFF));
    return frame;
}

// Limits at the middle between the two values of each chattering reading
// (for the time's low word, the middle of its range).
QByteArray chatterLimits()
{
    QByteArray low = dvs::responseFrame(dvs::kStatusQuery, QByteArray(dvs::kStatusFrameMinLength - 7, '\0')),
               high = low, middle = low;
    for (int f = 0; f < dvs::kStatusFieldCount; ++f) {
        putWord(&low, StatusField(f), kLowWord);
        putWord(&high, StatusField(f), kHighWord);
        putWord(&middle, StatusField(f), 0x8000);
    }
    dvs::StatusReadings lo {}, hi {}, mid {};
    dvs::decodeStatus(low, &lo);
    dvs::decodeStatus(high, &hi);
    dvs::decodeStatus(middle, &mid);
    QByteArray json = "{\"version\": 1, \"readings\": {";
    bool first = true;
    for (int f = 0; f < dvs::kStatusFieldCount; ++f) {
        if (!chattering(StatusField(f)))
            continue;
        const double limit = StatusField(f) == kTimeLowField ? mid[size_t(f)] : (lo[size_t(f)] + hi[size_t(f)]) / 2;
        json += (first ? "" : ", ") + QByteArray("\"") + dvs::readingInfo(StatusField(f)).key +
            "\": {\"hi\": " + QByteArray::number(limit, 'g', 10) + '}';
        first = false;
    }
    return json + "}}";
}

// Peak resident memory of a process in kB, from /proc.
qint64 peakMemoryKb(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Alarm transitions in a bridge's journal (its command and limits rows aside).
qint64 journalTransitions(const QString &folder)
{
    qint64 rows = 0;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("alarms-*.csv")}, QDir::Files)) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : f.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split(',');
            if (fields.size() > 4 && fields[3] != "event" && fields[3] != "limits_changed" && fields[1] != "command")
                ++rows;
        }
    }
    return rows;
}

QByteArray parameterFrame()
{
    QByteArray payload(dvs::kParameterFrameMinLength - 7, '\0');
    return dvs::responseFrame(dvs::kParameterQuery, payload);
}

// User and system CPU seconds of a process, from /proc.
double cpuSeconds(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = f.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    // Fields 14 and 15 of the line; the list starts at field 3.
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

struct Module {
    RawPty pty;
    std::unique_ptr<QProcess> bridge;
    bool answered = false; // the bridge's parameter query
    QByteArray fromHost;
    quint32 written = 0;
    quint32 backlog = 0; // ticks at which the line took less than was due
    QByteArray unsent;
    std::vector<bool> received;
    quint32 receivedCount = 0;
    double cpuStart = 0, cpuEnd = 0;
    qint64 readingsMessages = 0, alarmsMessages = 0, activeSnapshots = 0, droppedAlarms = 0, droppedReadings = 0;
    qint64 peakKb = 0;
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[size_t(std::min<double>(v.size() - 1, p * double(v.size())))];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption bridges(
        QStringLiteral("bridges"), QStringLiteral("Bridges and modules."), QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption seconds(
        QStringLiteral("seconds"), QStringLiteral("Measured seconds."), QStringLiteral("S"), QStringLiteral("10"));
    const QCommandLineOption warmup(QStringLiteral("warmup"), QStringLiteral("Seconds of writing before measuring."),
        QStringLiteral("S"), QStringLiteral("3"));
    const QCommandLineOption mosquitto(QStringLiteral("mosquitto"), QStringLiteral("The broker's program."),
        QStringLiteral("PATH"), QStringLiteral("/usr/sbin/mosquitto"));
    const QCommandLineOption rate(QStringLiteral("rate"),
        QStringLiteral("The bridges' --rate (full: a message per frame)."), QStringLiteral("S|full"),
        QStringLiteral("full"));
    const QCommandLineOption program(QStringLiteral("bridge"),
        QStringLiteral("The bridge's program (another build, to compare in the same run)."), QStringLiteral("PATH"),
        QStringLiteral(BRIDGE_PROGRAM));
    const QCommandLineOption chatter(QStringLiteral("chatter"),
        QStringLiteral("Every reading but two crosses its limit at every frame: the alarms chatter."));
    parser.addOptions({bridges, seconds, warmup, mosquitto, rate, program, chatter});
    parser.process(app);
    const int n = qBound(1, parser.value(bridges).toInt(), 200);
    const double measureS = qBound(1.0, parser.value(seconds).toDouble(), 250.0);
    const double warmupS = qBound(0.0, parser.value(warmup).toDouble(), 60.0);
    const bool chatterOn = parser.isSet(chatter);
    const bool fullRate = parser.value(rate) == QLatin1String("full");
    g_clock.start();

    QTemporaryDir dir;
    const int port = freePort();
    QFile conf(dir.filePath(QStringLiteral("mosquitto.conf")));
    conf.open(QIODevice::WriteOnly);
    conf.write(QStringLiteral("listener %1 127.0.0.1\nallow_anonymous true\npersistence false\nmax_queued_messages "
                              "100000\nmax_inflight_messages 0\n")
                   .arg(port)
                   .toUtf8());
    conf.close();
    conf.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup);
    QFile::setPermissions(
        dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    QProcess broker;
    broker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    broker.start(parser.value(mosquitto), {QStringLiteral("-c"), conf.fileName()});
    if (!broker.waitForStarted(5000)) {
        std::fprintf(stderr, "bench-bridge: cannot start %s\n", qPrintable(parser.value(mosquitto)));
        return 1;
    }

    std::vector<Module> modules(static_cast<size_t>(n));
    const qint64 framesExpected = qint64((warmupS + measureS) * kLineRate) + 10;
    for (int i = 0; i < n; ++i) {
        Module &m = modules[size_t(i)];
        if (!openRawPty(&m.pty)) {
            std::fprintf(stderr, "bench-bridge: no pseudo-terminal for module %d\n", i);
            return 1;
        }
        m.received.assign(size_t(framesExpected), false);
    }

    dvs::MqttClient subscriber;
    dvs::MqttSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = port;
    s.clientId = QStringLiteral("bench-subscriber");
    subscriber.setSettings(s);
    bool subscribed = false;
    QObject::connect(&subscriber, &dvs::MqttClient::connected, [&] {
        subscriber.subscribe(QStringLiteral("dvs/bench/+/readings"), 1);
        if (chatterOn) {
            for (const char *t : {"alarms", "alarms/active", "dropped"})
                subscriber.subscribe(QStringLiteral("dvs/bench/+/") + QLatin1String(t), 1);
        }
        subscribed = true;
    });
    bool measuring = false;
    std::vector<double> latenciesMs;
    latenciesMs.reserve(size_t(n * measureS * kLineRate * 1.2));
    qint64 messagesInWindow = 0;
    std::array<QByteArray, dvs::kStatusFieldCount> quotedKeys;
    for (int f = 0; f < dvs::kStatusFieldCount; ++f)
        quotedKeys[size_t(f)] = '"' + QByteArray(dvs::readingInfo(StatusField(f)).key) + "\":";
    QObject::connect(&subscriber, &dvs::MqttClient::messageReceived, [&](const dvs::MqttMessage &msg) {
        const qint64 now = micros();
        const int slash = msg.topic.indexOf(QLatin1Char('/'), 10);
        const int module = msg.topic.mid(10, slash - 10).mid(1).toInt(); // "dvs/bench/mNN/readings"
        if (module < 0 || module >= n)
            return;
        Module &m = modules[size_t(module)];
        if (!msg.topic.endsWith(QLatin1String("/readings"))) {
            if (msg.topic.endsWith(QLatin1String("/alarms/active")))
                ++m.activeSnapshots;
            else if (msg.topic.endsWith(QLatin1String("/alarms")))
                ++m.alarmsMessages;
            else if (msg.topic.endsWith(QLatin1String("/dropped"))) {
                const auto field = [&](const char *key) {
                    const int at = msg.payload.indexOf(key);
                    return at < 0 ? 0 : std::atoll(msg.payload.constData() + at + std::strlen(key));
                };
                m.droppedReadings += field("\"dropped\":");
                m.droppedAlarms += field("\"alarms\":");
            }
            return;
        }
        ++m.readingsMessages;
        // Three numbers of the message, found by their keys: at 50 modules
        // this process takes 10,850 messages a second, and a whole JSON
        // document each made it the run's bottleneck.
        const int valuesAt = msg.payload.indexOf("\"values\":{");
        const auto word = [&](StatusField f) {
            const QByteArray &key = quotedKeys[size_t(f)];
            const int at = valuesAt < 0 ? -1 : msg.payload.indexOf(key, valuesAt);
            const double value = at < 0 ? -1 : std::strtod(msg.payload.constData() + at + key.size(), nullptr);
            return dvs::encodeStatusWord(f, value);
        };
        const quint32 seq = word(kSequenceField);
        const quint32 writtenUs = (quint32(word(kTimeHighField)) << 16) | word(kTimeLowField);
        if (seq < m.received.size() && !m.received[seq]) {
            m.received[seq] = true;
            ++m.receivedCount;
        }
        if (measuring) {
            ++messagesInWindow;
            latenciesMs.push_back(double(quint32(now) - writtenUs) / 1000.0);
        }
    });
    subscriber.start();

    const QString limitsFile = dir.filePath(QStringLiteral("limits.json"));
    {
        QFile limits(limitsFile);
        limits.open(QIODevice::WriteOnly);
        limits.write(chatterOn ? chatterLimits() : QByteArray("{\"version\": 1, \"readings\": {}}"));
    }
    const auto journalOf = [&](int i) { return dir.filePath(QStringLiteral("journal-m%1").arg(i)); };
    for (int i = 0; i < n; ++i) {
        Module &m = modules[size_t(i)];
        m.bridge = std::make_unique<QProcess>();
        // The bridge's log says what it does under chatter; the run's line stays the last.
        m.bridge->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m.bridge->setStandardOutputFile(QProcess::nullDevice());
        m.bridge->start(parser.value(program),
            {QStringLiteral("--port"), m.pty.path, QStringLiteral("--broker"),
                QStringLiteral("mqtt://127.0.0.1:%1").arg(port), QStringLiteral("--site"), QStringLiteral("bench"),
                QStringLiteral("--module"), QStringLiteral("m%1").arg(i), QStringLiteral("--config"),
                QStringLiteral("/dev/null"), QStringLiteral("--listen"), QStringLiteral("--rate"), parser.value(rate),
                QStringLiteral("--queue"), QStringLiteral("100000"), QStringLiteral("--limits"), limitsFile,
                QStringLiteral("--journal"), journalOf(i)});
    }

    // Each bridge first asks for the set-points; then the module floods.
    const qint64 answerDeadline = micros() + 60'000'000;
    for (bool all = false; !all;) {
        all = subscribed;
        for (Module &m : modules) {
            if (m.answered)
                continue;
            char buf[64];
            const ssize_t got = ::read(m.pty.master, buf, sizeof buf);
            if (got > 0)
                m.fromHost.append(buf, int(got));
            if (m.fromHost.contains(dvs::commandFrame(dvs::kParameterQuery))) {
                const QByteArray p = parameterFrame();
                if (::write(m.pty.master, p.constData(), size_t(p.size())) == p.size())
                    m.answered = true;
            }
            all = all && m.answered;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (micros() > answerDeadline) {
            std::fprintf(stderr, "bench-bridge: not every bridge asked for the set-points within 60 s\n");
            return 1;
        }
    }

    const qint64 startUs = micros();
    const qint64 measureFromUs = startUs + qint64(warmupS * 1e6), writeUntilUs = measureFromUs + qint64(measureS * 1e6);
    double ownCpuStart = 0, ownCpuEnd = 0, brokerCpuStart = 0, brokerCpuEnd = 0;
    quint64 ticks = 0;
    QTimer pace;
    pace.setTimerType(Qt::PreciseTimer);
    QObject::connect(&pace, &QTimer::timeout, [&] {
        const qint64 now = micros();
        if (!measuring && now >= measureFromUs && now < writeUntilUs) {
            measuring = true;
            for (Module &m : modules)
                m.cpuStart = cpuSeconds(m.bridge->processId());
            ownCpuStart = cpuSeconds(QCoreApplication::applicationPid());
            brokerCpuStart = cpuSeconds(broker.processId());
        }
        if (measuring && now >= writeUntilUs) {
            measuring = false;
            for (Module &m : modules)
                m.cpuEnd = cpuSeconds(m.bridge->processId());
            ownCpuEnd = cpuSeconds(QCoreApplication::applicationPid());
            brokerCpuEnd = cpuSeconds(broker.processId());
        }
        const quint32 due = quint32(double(std::min(now, writeUntilUs) - startUs) / 1e6 * kLineRate);
        // What a module sends between two ticks goes in one write (as a
        // USB-serial adapter hands the host a few frames at a time): a
        // system call per frame and a read per module and tick made this
        // program the bottleneck at 50 modules.
        const bool drain = ++ticks % 50 == 0;
        for (Module &m : modules) {
            char sink[256];
            while (drain && ::read(m.pty.master, sink, sizeof sink) > 0) {
            } // nothing more is asked in listening
            const quint32 stamp = quint32(micros());
            while (m.written < due && m.written < m.received.size())
                m.unsent.append(statusFrame(quint16(m.written++), stamp, chatterOn));
            if (m.unsent.isEmpty())
                continue;
            const ssize_t sent = ::write(m.pty.master, m.unsent.constData(), size_t(m.unsent.size()));
            if (sent < m.unsent.size())
                ++m.backlog; // the line is full: the rest goes with the next tick
            if (sent > 0)
                m.unsent.remove(0, int(sent));
        }
        if (now >= writeUntilUs + 3'000'000) // time for the last messages to arrive
            app.quit();
    });
    pace.start(10);
    app.exec();

    quint64 written = 0, lost = 0;
    double cpuSum = 0, cpuMax = 0;
    for (Module &m : modules) {
        written += m.written;
        lost += m.written - m.receivedCount;
        const double cpu = 100.0 * (m.cpuEnd - m.cpuStart) / measureS;
        cpuSum += cpu;
        cpuMax = std::max(cpuMax, cpu);
        m.peakKb = peakMemoryKb(m.bridge->processId());
        m.bridge->terminate();
    }
    // The subscriber keeps taking what the bridges say as they stop (dropped).
    QElapsedTimer stopping;
    stopping.start();
    const auto running = [&] {
        return std::any_of(
            modules.begin(), modules.end(), [](const Module &m) { return m.bridge->state() != QProcess::NotRunning; });
    };
    while (running() && stopping.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    for (const qint64 until = stopping.elapsed() + 500; stopping.elapsed() < until;)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    for (Module &m : modules)
        m.bridge->waitForFinished(5000);
    broker.terminate();
    broker.waitForFinished(5000);

    std::printf("bridges %d: %.0f messages/s through the broker, latency p50 %.2f ms p99 %.2f ms max %.2f ms, "
                "%llu of %llu frames lost, bridge CPU mean %.2f %% max %.2f %% of a core, broker %.1f %%, "
                "this program (modules and subscriber) %.1f %%\n",
        n, double(messagesInWindow) / measureS, percentile(latenciesMs, 0.5), percentile(latenciesMs, 0.99),
        latenciesMs.empty() ? 0.0 : *std::max_element(latenciesMs.begin(), latenciesMs.end()),
        static_cast<unsigned long long>(lost), static_cast<unsigned long long>(written), cpuSum / n, cpuMax,
        100.0 * (brokerCpuEnd - brokerCpuStart) / measureS, 100.0 * (ownCpuEnd - ownCpuStart) / measureS);
    if (chatterOn) {
        // The bridge's whole life (warm-up, the measured window, the drain).
        const double lifeS = warmupS + measureS + 3;
        for (int i = 0; i < n; ++i) {
            const Module &m = modules[size_t(i)];
            const qint64 transitions = journalTransitions(journalOf(i));
            std::printf("  m%d under chatter: %.1f readings messages/s, %lld transitions (journal), %lld on alarms, "
                        "%lld said dropped, %lld unaccounted; %lld alarms/active snapshots (%.1f/s); "
                        "%lld readings messages said dropped; peak memory %.1f MB\n",
                i, double(m.readingsMessages) / lifeS, static_cast<long long>(transitions),
                static_cast<long long>(m.alarmsMessages), static_cast<long long>(m.droppedAlarms),
                static_cast<long long>(transitions - m.alarmsMessages - m.droppedAlarms),
                static_cast<long long>(m.activeSnapshots), double(m.activeSnapshots) / lifeS,
                static_cast<long long>(m.droppedReadings), double(m.peakKb) / 1024.0);
        }
    }
    return lost == 0 || !fullRate ? 0 : 2;
}
