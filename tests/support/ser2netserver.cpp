/*
 * Runs ser2net as a child process that serves one serial device over TCP on a loopback port, and
 * judges readiness from the kernel's TCP table. start() picks the port, keeping the previous one
 * after stop(), and startOn() writes a YAML config into the temporary directory, launches ser2net
 * with it and polls isListening() until the port is listening, the process dies or the timeout
 * passes. Merged process output is added to the log on failure and on stop().
 */
#include "tests/support/ser2netserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTcpServer>

namespace {

const char kSer2Net[] = "/usr/sbin/ser2net";
const int kStartTimeoutMs = 10000;

} // namespace

// Port 0 lets the system choose; the probe closes on return, so the port is only free at that
// moment, and 0 means binding failed.
quint16 freeLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

bool isListening(quint16 port)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    // Local addresses appear as hex IPv4 in little-endian byte order and a four-digit hex port, so
    // port 80 gives "0100007F:0050".
    const QByteArray local = "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray &line : table.readAll().split('\n')) {
        // simplified() strips the leading padding, so field 1 is the local address and field 3 the
        // state; the header line never matches.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 3 && fields.at(1) == local && fields.at(3) == "0A") // 0A: LISTEN
            return true;
    }
    return false;
}

Ser2NetServer::Ser2NetServer(const QString &devicePath)
    : m_device(devicePath)
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

Ser2NetServer::~Ser2NetServer() { stop(); }

bool Ser2NetServer::isInstalled() { return QFile::exists(QLatin1String(kSer2Net)); }

QString Ser2NetServer::portName() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(m_port); }

bool Ser2NetServer::start()
{
    // After stop() the port is kept, so a restart reuses it instead of searching.
    if (m_port != 0)
        return startOn(m_port);
    // Another program may take the free port between asking and binding.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (startOn(freeLoopbackPort()))
            return true;
    }
    // Leaves port() at 0 so a later start() searches again.
    m_port = 0;
    return false;
}

bool Ser2NetServer::startOn(quint16 port)
{
    m_port = port;
    const QString config = m_dir.filePath(QStringLiteral("ser2net.yaml"));
    QFile file(config);
    // A port of 0 means freeLoopbackPort() failed to bind.
    if (port == 0 || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(QStringLiteral("connection: &dvs\n"
                              "  accepter: tcp,127.0.0.1,%1\n"
                              "  connector: serialdev,%2,115200n81,local\n")
                   .arg(port)
                   .arg(m_device)
                   .toUtf8());
    file.close();
    m_process.start(QLatin1String(kSer2Net), {QStringLiteral("-n"), QStringLiteral("-c"), config});
    if (!m_process.waitForStarted(kStartTimeoutMs))
        return false;
    QElapsedTimer waited;
    waited.start();
    while (!isListening(port)) {
        // Gives up if ser2net exits, for instance because the port was taken after the probe, or
        // never listens in time.
        if (m_process.state() == QProcess::NotRunning || waited.elapsed() > kStartTimeoutMs) {
            m_log += QString::fromLocal8Bit(m_process.readAll());
            stop();
            return false;
        }
        m_process.waitForReadyRead(20);
    }
    return true;
}

void Ser2NetServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // SIGTERM first, then a kill if it is still running after five seconds.
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    m_log += QString::fromLocal8Bit(m_process.readAll());
}
