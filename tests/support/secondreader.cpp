/*
 * Opens the device a second time without blocking and drains it through a read notifier into a
 * running byte count until stop() disables the notifier; the destructor also closes the
 * descriptor.
 */
#include "tests/support/secondreader.h"

#include <QFile>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

SecondReader::SecondReader(const QString &devicePath)
{
    m_fd = ::open(QFile::encodeName(devicePath).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0)
        return;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SecondReader::take);
}

SecondReader::~SecondReader()
{
    stop();
    if (m_fd >= 0)
        ::close(m_fd);
}

void SecondReader::stop()
{
    if (m_notifier)
        m_notifier->setEnabled(false);
}

void SecondReader::take()
{
    char chunk[512];
    ssize_t n;
    // Reads until read() returns 0 or fails (EAGAIN once empty), so one notification empties
    // everything waiting.
    while ((n = ::read(m_fd, chunk, sizeof chunk)) > 0)
        m_taken += n;
}

#include "moc_secondreader.cpp"
