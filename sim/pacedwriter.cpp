#include "sim/pacedwriter.h"

#include <QIODevice>

#include <cmath>

namespace sim {

namespace {

// A line idle for longer than this starts afresh; a shorter lateness of the
// timer is caught up, so the average rate stays that of the line.
constexpr double kCatchUpMs = 20;
constexpr int kFullLineRetryMs = 5;

} // namespace

PacedWriter::PacedWriter(QIODevice *line, QObject *parent)
    : QObject(parent)
    , m_line(line)
{
    m_clock.start();
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &PacedWriter::writeDue);
}

void PacedWriter::enqueue(const WriteUnit &unit)
{
    if (m_queue.isEmpty())
        m_waitingSinceMs = nowMs();
    m_queue.enqueue(unit);
    if (!m_timer.isActive())
        m_timer.start(0);
}

void PacedWriter::writeDue()
{
    for (;;) {
        if (m_queue.isEmpty())
            emit idle();
        if (m_queue.isEmpty() || !m_line->isOpen())
            return;
        const double now = nowMs();
        if (now - m_lineFreeAtMs > kCatchUpMs) {
            // The line was idle until something waited to be written; what
            // came after that is the writer's lateness.
            m_lateMs += now - qMax(m_lineFreeAtMs, m_waitingSinceMs);
            m_lineFreeAtMs = now;
        }
        WriteUnit &head = m_queue.head();
        m_lineFreeAtMs += head.pauseBeforeMs;
        head.pauseBeforeMs = 0;
        if (now < m_lineFreeAtMs) {
            m_timer.start(int(std::ceil(m_lineFreeAtMs - now)));
            return;
        }
        const qint64 n = m_line->write(head.bytes);
        if (n < 0)
            return;
        m_bytesWritten += n;
        m_lineFreeAtMs += n * 1000.0 / kBytesPerSecond;
        emit wrote(n, now, m_lateMs);
        if (n < head.bytes.size()) { // the host is not reading: wait for room
            head.bytes.remove(0, int(n));
            m_timer.start(kFullLineRetryMs);
            return;
        }
        for (quint8 type : head.framesEnding)
            ++m_framesWritten[type];
        m_queue.dequeue();
    }
}

} // namespace sim

#include "moc_pacedwriter.cpp"
