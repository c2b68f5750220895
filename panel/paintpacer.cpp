#include "panel/paintpacer.h"

namespace dvs {

PaintPacer::PaintPacer(std::function<void()> paint, QObject *parent)
    : QObject(parent)
    , m_paint(std::move(paint))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &PaintPacer::paintNow);
}

void PaintPacer::request()
{
    if (m_timer.isActive())
        return; // the latest is shown when it fires
    const qint64 since = m_sinceLastPaint.isValid() ? m_sinceLastPaint.elapsed() : kMinIntervalMs;
    if (since >= kMinIntervalMs)
        paintNow();
    else
        m_timer.start(int(kMinIntervalMs - since));
}

void PaintPacer::paintNow()
{
    m_sinceLastPaint.start();
    m_paint();
}

} // namespace dvs
