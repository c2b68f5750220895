/*
 * Averages what redraws cost and turns that into the redraw interval: thirty times the cost,
 * capped at 2 s, but never under 80 ms or a column's time.
 */
#include "chart/redrawpacing.h"

#include <QElapsedTimer>

#include <algorithm>
#include <ctime>

namespace dvs {

void RedrawPacing::redrawTook(qint64 nanoseconds)
{
    // The first cost is taken whole, later ones weigh a quarter: 4 ms then 8 ms averages 5 ms.
    m_costNs = m_costNs == 0 ? nanoseconds : (3 * m_costNs + nanoseconds) / 4;
}

int RedrawPacing::intervalMs() const
{
    const qint64 byCost = m_costNs * kTimeShareDivisor / 1'000'000;
    const qint64 interval = std::max({kMinIntervalMs, m_columnMs, std::min(byCost, kMaxIntervalMs)});
    return int(interval);
}

qint64 threadCpuNs()
{
#if defined(CLOCK_THREAD_CPUTIME_ID)
    timespec now {};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) == 0)
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
#endif
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.nsecsElapsed();
}

} // namespace dvs
