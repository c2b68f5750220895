/*
 * Replays the module's side of a capture into a device, timed by a clock that runs at the chosen
 * speed. A Source supplies records one at a time. playDue writes every FromModule record whose
 * scaled time has passed and skips ToModule records. scheduleNext then arms a single-shot timer
 * for the next FromModule record. Bytes that a write leaves behind wait in m_pending and are
 * retried every kRetryMs before any later record is written, so records keep their order.
 */
#include "device/captureplayer.h"

#include <QIODevice>

#include <cmath>

namespace dvs {

namespace {

// How soon a write that found the line full is tried again.
const int kRetryMs = 2;

} // namespace

CapturePlayer::CapturePlayer(const QVector<CaptureRecord> &records, QIODevice *line, double speed, QObject *parent)
    : CapturePlayer(
          [records, i = 0](CaptureRecord *record) mutable {
              if (i >= records.size())
                  return false;
              *record = records.at(i++);
              return true;
          },
          line, speed, parent)
{ }

CapturePlayer::CapturePlayer(Source source, QIODevice *line, double speed, QObject *parent)
    : QObject(parent)
    , m_source(std::move(source))
    , m_line(line)
    , m_speed(speed > 0 ? speed : 1.0)
{
    // The first record is fetched now so that its time can serve as the origin when the clock
    // starts.
    advance();
    m_firstUs = m_next.micros;
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CapturePlayer::playDue);
    connect(m_line, &QIODevice::readyRead, this, &CapturePlayer::onHostBytes);
}

void CapturePlayer::start()
{
    m_running = true;
    if (!m_hasNext || m_next.direction != CaptureDirection::ToModule)
        startClock();
}

void CapturePlayer::stop()
{
    m_running = false;
    m_timer.stop();
}

void CapturePlayer::onHostBytes()
{
    m_line->readAll();
    if (m_running && !m_clock.isValid())
        startClock();
}

void CapturePlayer::startClock()
{
    m_originUs = m_firstUs;
    m_clock.start();
    playDue();
}

void CapturePlayer::playDue()
{
    if (!m_running)
        return;
    if (!flushPending()) {
        m_timer.start(kRetryMs);
        return;
    }
    // Elapsed wall time times the speed gives capture time: at speed 2, 500 ms of wall time
    // reaches records up to 1,000,000 µs past the origin.
    const double nowUs = m_clock.nsecsElapsed() / 1000.0 * m_speed;
    while (m_hasNext) {
        if (double(m_next.micros - m_originUs) > nowUs)
            break;
        const bool fromModule = m_next.direction == CaptureDirection::FromModule;
        if (fromModule)
            m_pending = m_next.bytes;
        advance();
        if (!fromModule)
            continue;
        ++m_played;
        if (!flushPending()) {
            m_timer.start(kRetryMs);
            return;
        }
    }
    scheduleNext();
}

void CapturePlayer::scheduleNext()
{
    while (m_hasNext && m_next.direction != CaptureDirection::FromModule)
        advance();
    if (!m_hasNext) {
        emit finished();
        return;
    }
    // This reverses the scaling in playDue: a record 3,000,000 µs past the origin at speed 2 is
    // due 1,500 ms after the clock started. The wait is rounded up so the timer never fires early,
    // and it is clamped at zero when the record is already late.
    const double dueUs = double(m_next.micros - m_originUs) / m_speed;
    const double waitMs = (dueUs - m_clock.nsecsElapsed() / 1000.0) / 1000.0;
    m_timer.start(qMax(0, int(std::ceil(waitMs))));
}

void CapturePlayer::advance()
{
    m_hasNext = m_source(&m_next);
    if (!m_hasNext)
        m_next = CaptureRecord {};
}

bool CapturePlayer::flushPending()
{
    while (!m_pending.isEmpty()) {
        const qint64 n = m_line->write(m_pending);
        if (n <= 0)
            return false;
        m_bytes += n;
        m_pending.remove(0, int(n));
    }
    return true;
}

} // namespace dvs

#include "moc_captureplayer.cpp"
