/*
 * Default behaviour shared by all transports: discarding input by reading it out, waiting for
 * writes to drain, and keeping a read pacer that matches the interval.
 */
#include "device/transport.h"

#include "device/readpacer.h"

namespace dvs {

void Transport::discardInput()
{
    if (isOpen())
        device()->readAll();
}

bool Transport::waitForWritten(int msecs)
{
    QIODevice *d = device();
    while (d->isOpen() && d->bytesToWrite() > 0) {
        if (!d->waitForBytesWritten(msecs))
            return false;
    }
    return d->isOpen();
}

void Transport::setReadInterval(int intervalMs)
{
    m_readIntervalMs = intervalMs;
    // A pacer with a stale interval is deleted, so paceReads() builds a fresh one.
    if (m_pacer && m_pacer->intervalMs() != intervalMs) {
        delete m_pacer;
        m_pacer = nullptr;
    }
    if (isOpen())
        paceReads();
}

void Transport::paceReads()
{
    if (m_readIntervalMs <= 0)
        return;
    if (!m_pacer)
        m_pacer = new ReadPacer(m_readIntervalMs, this);
    m_pacer->watch(device());
}

} // namespace dvs

#include "moc_transport.cpp"
