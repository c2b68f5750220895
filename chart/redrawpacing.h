// How often the trend chart redraws itself: no sooner than a pixel column's
// time (nothing new would show), at most 25 times a second, and seldom
// enough that redrawing takes a bounded share of one core. A redraw of a
// span full of line-rate frames costs milliseconds (four plots of dense
// curves), so at the shortest span the last bound is the one that holds.
#pragma once

#include <QtGlobal>

namespace dvs {

class RedrawPacing
{
public:
    static constexpr qint64 kMinIntervalMs = 40;
    // Redraws take at most this share of the time: 1/30, 3.3 % of a core.
    static constexpr int kTimeShareDivisor = 30;
    // However slow the redraws, the chart moves at least this often.
    static constexpr qint64 kMaxIntervalMs = 2000;

    void setColumnMs(qint64 columnMs) { m_columnMs = columnMs; }
    // What the last redraw cost (its time on the clock: a loaded machine
    // slows the chart down rather than the other way round).
    void redrawTook(qint64 nanoseconds);
    qint64 costNs() const { return m_costNs; }

    int intervalMs() const;

private:
    qint64 m_columnMs = 0;
    qint64 m_costNs = 0; // a running average, so that one slow redraw does not stall the chart
};

} // namespace dvs
