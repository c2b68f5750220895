// How often the trend chart redraws itself: no sooner than a pixel column's
// time (nothing new would show), at most 12.5 times a second (smooth to the
// eye for a strip chart; more would only cost), and seldom enough that
// redrawing takes a bounded share of one core. A whole redraw of a span full
// of line-rate frames costs milliseconds (four plots of dense curves), a move
// a fraction of that.
#pragma once

#include <QtGlobal>

namespace dvs {

class RedrawPacing
{
public:
    static constexpr qint64 kMinIntervalMs = 80;
    // Redraws take at most this share of the time: 1/30, 3.3 % of a core.
    static constexpr int kTimeShareDivisor = 30;
    // However slow the redraws, the chart moves at least this often.
    static constexpr qint64 kMaxIntervalMs = 2000;

    void setColumnMs(qint64 columnMs) { m_columnMs = columnMs; }
    // What the last redraw cost: the processor time of the thread that drew
    // it (dvs::threadCpuNs), the share of a core it took from the machine.
    // Its time on the clock would count the waits of a loaded machine too,
    // and slow the chart down for work it did not do.
    void redrawTook(qint64 nanoseconds);
    qint64 costNs() const { return m_costNs; }

    int intervalMs() const;

private:
    qint64 m_columnMs = 0;
    qint64 m_costNs = 0; // a running average, so that one slow redraw does not stall the chart
};

// The processor time of the calling thread so far, in nanoseconds (the time
// on the clock where the system keeps no such count).
qint64 threadCpuNs();

} // namespace dvs
