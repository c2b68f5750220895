/*
 * Joins two in-memory QIODevice ends. A write on one end appends to the peer's incoming buffer,
 * and the peer announces the arrival with a queued readyRead. MemoryTransport owns both ends and
 * opens the module end itself; its open() and close() act only on the host end. A test can make
 * opens fail or simulate a hang-up, which takes effect from the event loop.
 */
#include "device/memorytransport.h"

#include <cstring>

namespace dvs {

MemoryEnd::MemoryEnd(QObject *parent)
    : QIODevice(parent)
{ }

// Adds the base class's count to the bytes still waiting here, so nothing already moved into
// QIODevice's own buffer is left out.
qint64 MemoryEnd::bytesAvailable() const { return m_incoming.size() + QIODevice::bytesAvailable(); }

qint64 MemoryEnd::readData(char *data, qint64 maxSize)
{
    const qint64 n = qMin(maxSize, qint64(m_incoming.size()));
    std::memcpy(data, m_incoming.constData(), size_t(n));
    m_incoming.remove(0, int(n));
    return n;
}

qint64 MemoryEnd::writeData(const char *data, qint64 size)
{
    // Without a peer the bytes are dropped, yet the full size is still reported as written, so the
    // writer never sees a short write.
    if (m_peer)
        m_peer->receive(data, size);
    emit bytesWritten(size);
    return size;
}

// Announced from the event loop, once for everything that arrived meanwhile:
// a reader that answers from its readyRead never runs inside the writer's call.
void MemoryEnd::receive(const char *data, qint64 size)
{
    m_incoming.append(data, int(size));
    // A notification already queued covers these bytes too: three writes before the event loop
    // runs bring a single readyRead.
    if (m_notifyPending)
        return;
    m_notifyPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_notifyPending = false;
            // Checked at delivery time, because the end may have been closed or drained since the
            // notification was queued.
            if (isOpen() && bytesAvailable() > 0)
                emit readyRead();
        },
        Qt::QueuedConnection);
}

MemoryTransport::MemoryTransport(QObject *parent)
    : Transport(parent)
    , m_host(new MemoryEnd(this))
    , m_module(new MemoryEnd(this))
{
    m_host->setPeer(m_module);
    m_module->setPeer(m_host);
    m_module->open(QIODevice::ReadWrite | QIODevice::Unbuffered);
}

bool MemoryTransport::open()
{
    if (m_refusal) {
        m_failure = *m_refusal;
        return false;
    }
    if (m_host->isOpen())
        return true;
    return m_host->open(QIODevice::ReadWrite | QIODevice::Unbuffered);
}

void MemoryTransport::close() { m_host->close(); }

void MemoryTransport::hangUp(const QString &reason)
{
    QMetaObject::invokeMethod(
        this,
        [this, reason] {
            // A hang-up on an end that is already closed, including a second hang-up after the
            // first, emits nothing.
            if (!m_host->isOpen())
                return;
            m_host->close();
            emit lost(reason);
        },
        Qt::QueuedConnection);
}

} // namespace dvs

#include "moc_memorytransport.cpp"
