/*
 * Plays the module over an in-memory transport. The constructor makes the transport and an empty
 * file in a temporary directory for the port list. Writes go to the transport's module end, and
 * the waits turn the Qt event loop until the host has drained its side. After takeTransport() the
 * link owns the transport; before that, the module deletes it.
 */
#include "tests/support/memorymodule.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTest>

#include "device/memorytransport.h"

MemoryModule::MemoryModule()
    : m_path(m_dir.filePath(QStringLiteral("ttyMEM0")))
    , m_line(new dvs::MemoryTransport)
{
    QFile file(m_path);
    file.open(QIODevice::WriteOnly);
}

// Once taken, the transport is the link's, and goes with it.
MemoryModule::~MemoryModule()
{
    if (!m_taken)
        delete m_line;
}

dvs::MemoryTransport *MemoryModule::takeTransport()
{
    m_taken = true;
    return m_line;
}

void MemoryModule::writeNow(const QByteArray &bytes) { m_line->moduleEnd()->write(bytes); }

void MemoryModule::write(const QByteArray &bytes)
{
    writeNow(bytes);
    waitUntilRead();
}

bool MemoryModule::waitUntilRead(int timeoutMs)
{
    QIODevice *host = m_line->device();
    const QDeadlineTimer deadline(timeoutMs);
    // A do-while, so events turn at least once even with a zero time-out; it also succeeds once
    // the host's end is closed.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!host->isOpen() || host->bytesAvailable() == 0)
            return true;
    } while (!deadline.hasExpired());
    return false;
}

QByteArray MemoryModule::readAvailable() { return m_line->moduleEnd()->readAll(); }

QByteArray MemoryModule::readExactly(int count, int timeoutMs)
{
    QIODevice *end = m_line->moduleEnd();
    // Fewer on time-out: the caller compares what came.
    (void)QTest::qWaitFor([end, count] { return end->bytesAvailable() >= count; }, timeoutMs);
    return end->read(count);
}

void MemoryModule::closeMaster()
{
    QFile::remove(m_path);
    m_line->hangUp(QStringLiteral("the module went away"));
}
