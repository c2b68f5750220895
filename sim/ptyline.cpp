/*
 * Exposes the master side of a raw pseudo-terminal as a sequential, unbuffered QIODevice. A socket
 * notifier on the master turns incoming bytes into readyRead, and reads and writes go straight to
 * the non-blocking master descriptor. The slave stays open beside it, so waitUntilRead can watch
 * what the host has still to read.
 */
#include "sim/ptyline.h"

#include "sim/rawpty.h"

#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

PtyLine::PtyLine(QObject *parent)
    : QIODevice(parent)
{ }

PtyLine::~PtyLine() { close(); }

bool PtyLine::openPair()
{
    RawPty pty;
    // A device that is already open is refused before any new pair is made.
    if (isOpen() || !openRawPty(&pty))
        return false;
    m_master = pty.master;
    m_slave = pty.slave;
    m_path = pty.path;
    m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QIODevice::readyRead);
    // Unbuffered sends every read and write straight to readData and writeData.
    return QIODevice::open(QIODevice::ReadWrite | QIODevice::Unbuffered);
}

qint64 PtyLine::bytesAvailable() const
{
    int pending = 0;
    if (m_master >= 0)
        ioctl(m_master, FIONREAD, &pending);
    return pending + QIODevice::bytesAvailable();
}

bool PtyLine::waitUntilRead(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The slave's input queue holds what the host has not read yet. The kernel
    // moves written bytes into it a little later, so it must stay empty twice.
    int emptyChecks = 0;
    // A closed slave counts as fully read at once; otherwise each check sleeps 10 ms, so a true
    // result takes at least 20 ms.
    while (m_slave >= 0 && emptyChecks < 2) {
        int pending = 0;
        if (ioctl(m_slave, FIONREAD, &pending) != 0)
            return false;
        emptyChecks = pending == 0 ? emptyChecks + 1 : 0;
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(10);
    }
    return true;
}

void PtyLine::close()
{
    delete m_notifier;
    m_notifier = nullptr;
    // The descriptors are reset to -1, so a second close, such as the destructor's, closes nothing
    // twice.
    for (int *fd : {&m_master, &m_slave}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    QIODevice::close();
}

qint64 PtyLine::readData(char *data, qint64 maxSize)
{
    const ssize_t n = ::read(m_master, data, size_t(maxSize));
    if (n < 0)
        return (errno == EAGAIN || errno == EINTR) ? 0 : -1;
    return n;
}

qint64 PtyLine::writeData(const char *data, qint64 size)
{
    const ssize_t n = ::write(m_master, data, size_t(size));
    // Returns 0 on a full line; the paced writer keeps the unwritten bytes and retries a few ms
    // later.
    if (n < 0)
        return (errno == EAGAIN || errno == EINTR) ? 0 : -1;
    return n;
}

} // namespace sim

#include "moc_ptyline.cpp"
