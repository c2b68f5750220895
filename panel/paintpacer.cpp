/*
 * Paces repaints so that each request either paints at once or arms one single-shot precise timer.
 * While the timer is pending, further requests merge into that one paint. paintNow records the
 * paint's time before calling the paint function, so the next delay counts from the picture.
 */
#include "panel/paintpacer.h"

namespace dvs {

PaintPacer::PaintPacer(std::function<void()> paint, QObject *parent)
    : QObject(parent)
    , m_paint(std::move(paint))
{
    m_clock.start();
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &PaintPacer::paintNow);
}

void PaintPacer::request()
{
    // This runs before the pending check so that the flood tracking sees every request, even the
    // ones that merge.
    const qint64 delay = delayFor(m_clock.elapsed());
    if (m_timer.isActive())
        return; // the latest is shown when it fires
    if (delay == 0)
        paintNow();
    else
        m_timer.start(int(delay));
}

qint64 PaintPacer::delayFor(qint64 nowMs)
{
    if (m_lastRequestMs < 0 || nowMs - m_lastRequestMs >= kFloodIntervalMs)
        m_busySinceMs = nowMs;
    m_lastRequestMs = nowMs;
    const qint64 interval = nowMs - m_busySinceMs >= kFloodAfterMs ? kFloodIntervalMs : kMinIntervalMs;
    // Before any paint, the full interval is counted as elapsed. Example: last paint at 100 ms and
    // a request at 110 ms outside a flood gives 33 − 10 = 23 ms.
    const qint64 since = m_lastPaintMs < 0 ? interval : nowMs - m_lastPaintMs;
    return since >= interval ? 0 : interval - since;
}

void PaintPacer::paintNow()
{
    painted(m_clock.elapsed());
    m_paint();
}

} // namespace dvs

#include "moc_paintpacer.cpp"
