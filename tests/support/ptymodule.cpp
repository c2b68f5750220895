/*
 * Plays the module on the master end of a raw pseudo-terminal, while the host under test opens the
 * slave's path as its port. The test's own slave descriptor serves only to count the bytes waiting
 * for the host (FIONREAD) and to read the line settings. Writes block until the host's side holds
 * the bytes; reads poll the master and turn the event loop between tries so the host can run.
 */
#include "tests/support/ptymodule.h"

#include "sim/rawpty.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// One short turn of the event loop, so the host's port sees its bytes.
void processEventsBriefly() { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); }

} // namespace

PtyModule::PtyModule()
{
    RawPty pty;
    // On failure every descriptor stays -1: isOpen() is false, and reads and writes do nothing.
    if (!openRawPty(&pty))
        return;
    m_master = pty.master;
    m_slave = pty.slave;
    m_path = pty.path;
}

PtyModule::~PtyModule()
{
    closeMaster();
    if (m_slave >= 0)
        ::close(m_slave);
}

bool PtyModule::isOpen() const { return m_master >= 0; }

QString PtyModule::devicePath() const { return m_path; }

termios PtyModule::lineSettings() const
{
    termios tio {};
    tcgetattr(m_slave, &tio);
    return tio;
}

void PtyModule::write(const QByteArray &bytes)
{
    int queuedBefore = pendingForHost();
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0 && m_master >= 0) {
        const ssize_t n = ::write(m_master, data, size_t(left));
        if (n > 0) {
            data += n;
            left -= n;
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return;
        } else {
            processEventsBriefly(); // the line is full: let the host drain it
            // The host may already have read some bytes, so the count awaited below would be
            // wrong; -1 skips that wait.
            queuedBefore = -1;
        }
    }
    // The kernel hands bytes from master to slave asynchronously. Wait until
    // all of them are there, so that one write is one arrival for the host;
    // the host cannot read meanwhile, since no events are processed here.
    if (queuedBefore < 0)
        return;
    QElapsedTimer timer;
    timer.start();
    // Polls every 100 µs, without processing events and for at most 2 s, until the slave holds
    // everything queued before plus this write.
    while (pendingForHost() < queuedBefore + bytes.size() && timer.elapsed() < 2000)
        usleep(100);
}

void PtyModule::writeNow(const QByteArray &bytes)
{
    // One write, with no retry and no wait; a short or failed write is only reported.
    if (m_master >= 0 && ::write(m_master, bytes.constData(), size_t(bytes.size())) != bytes.size())
        qWarning("PtyModule: a write to the host was cut short");
}

int PtyModule::pendingForHost() const
{
    int pending = 0;
    if (m_slave < 0 || ioctl(m_slave, FIONREAD, &pending) != 0)
        return 0;
    return pending;
}

bool PtyModule::waitUntilRead(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (pendingForHost() > 0) {
        if (timer.elapsed() > timeoutMs)
            return false;
        processEventsBriefly();
    }
    return true;
}

QByteArray PtyModule::readAvailable() { return readUpTo(INT_MAX); }

QByteArray PtyModule::readUpTo(int max)
{
    QByteArray result;
    char chunk[512];
    while (m_master >= 0 && result.size() < max) {
        // Reads chunks of at most 512 bytes until max is reached, or until read returns nothing or
        // an error, which ends the call with what has come.
        const ssize_t n = ::read(m_master, chunk, size_t(qMin<int>(sizeof chunk, max - result.size())));
        if (n <= 0)
            break;
        result.append(chunk, int(n));
    }
    return result;
}

QByteArray PtyModule::readFor(int milliseconds)
{
    QByteArray result;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        processEventsBriefly();
        result += readAvailable();
    }
    return result;
}

QByteArray PtyModule::readExactly(int count, int timeoutMs)
{
    QByteArray result;
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        result += readUpTo(count - result.size());
        if (result.size() >= count || timer.elapsed() > timeoutMs)
            return result;
        processEventsBriefly();
    }
}

void PtyModule::closeMaster()
{
    if (m_master >= 0) {
        ::close(m_master);
        m_master = -1;
    }
}
