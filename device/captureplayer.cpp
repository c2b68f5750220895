#include "device/captureplayer.h"

#include <QIODevice>

#include <cmath>

namespace dvs {

namespace {

// How soon a write that found the line full is tried again.
const int kRetryMs = 2;

} // namespace

CapturePlayer::CapturePlayer(const QVector<CaptureRecord> &records, QIODevice *line, double speed, QObject *parent)
    : QObject(parent)
    , m_records(records)
    , m_line(line)
    , m_speed(speed > 0 ? speed : 1.0)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CapturePlayer::playDue);
    connect(m_line, &QIODevice::readyRead, this, &CapturePlayer::onHostBytes);
}

void CapturePlayer::start()
{
    m_running = true;
    if (m_records.isEmpty() || m_records.first().direction != CaptureDirection::ToModule)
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
    m_originUs = m_records.isEmpty() ? 0 : m_records.first().micros;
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
    const double nowUs = m_clock.nsecsElapsed() / 1000.0 * m_speed;
    while (m_next < m_records.size()) {
        const CaptureRecord &record = m_records.at(m_next);
        if (double(record.micros - m_originUs) > nowUs)
            break;
        ++m_next;
        if (record.direction != CaptureDirection::FromModule)
            continue;
        m_pending = record.bytes;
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
    while (m_next < m_records.size() && m_records.at(m_next).direction != CaptureDirection::FromModule)
        ++m_next;
    if (m_next >= m_records.size()) {
        emit finished();
        return;
    }
    const double dueUs = double(m_records.at(m_next).micros - m_originUs) / m_speed;
    const double waitMs = (dueUs - m_clock.nsecsElapsed() / 1000.0) / 1000.0;
    m_timer.start(qMax(0, int(std::ceil(waitMs))));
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
