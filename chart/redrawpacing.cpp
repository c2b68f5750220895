#include "chart/redrawpacing.h"

#include <algorithm>

namespace dvs {

void RedrawPacing::redrawTook(qint64 nanoseconds)
{
    m_costNs = m_costNs == 0 ? nanoseconds : (3 * m_costNs + nanoseconds) / 4;
}

int RedrawPacing::intervalMs() const
{
    const qint64 byCost = m_costNs * kTimeShareDivisor / 1'000'000;
    const qint64 interval = std::max({kMinIntervalMs, m_columnMs, std::min(byCost, kMaxIntervalMs)});
    return int(interval);
}

} // namespace dvs
