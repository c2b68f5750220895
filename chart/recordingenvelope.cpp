/*
 * Walks the view's rows once, column by column, binary-searching where each column ends, and
 * appends to every field's trace that column's minimum and, when it differs, its maximum at one x.
 */
#include "chart/recordingenvelope.h"

#include <algorithm>

namespace dvs {

void recordingEnvelope(const Recording &recording, qint64 from, qint64 to, int columns, EnvelopeSeries *out)
{
    // Emptied first, so an empty view or an early return leaves no stale curve.
    for (Trace &trace : *out) {
        trace.points.clear();
        trace.runStarts.clear();
    }
    if (to <= from || columns <= 0 || recording.isEmpty())
        return;
    const QVector<qint64> &times = recording.times;
    const double width = double(to - from) / columns;
    int row = recording.lowerBound(from);
    const int end = recording.lowerBound(to);
    int previous = row > 0 ? row - 1 : -1; // the last row drawn, or the one before the view
    for (int c = 0; c < columns && row < end; ++c) {
        // The last column ends at `to` exactly, so rounding cannot strand rows: 1000 ms in 3
        // columns ends at 333, 666, then 1000.
        const qint64 columnEnd = c + 1 == columns ? to : from + qint64((c + 1) * width);
        const int stop = int(std::lower_bound(times.begin() + row, times.begin() + end, columnEnd) - times.begin());
        if (stop == row)
            continue;
        const bool runStart = previous >= 0 && times.at(row) - times.at(previous) > TrendHistory::kGapMs;
        const double x = stop - row == 1 ? double(times.at(row)) : from + (c + 0.5) * width;
        for (int f = 0; f < kStatusFieldCount; ++f) {
            const float *values = recording.values[size_t(f)].constData();
            const auto [lo, hi] = std::minmax_element(values + row, values + stop);
            Trace &trace = (*out)[size_t(f)];
            // A gap before a trace's first point opens no run, as there is nothing to break from.
            if (runStart && !trace.points.isEmpty())
                trace.runStarts.append(trace.points.size());
            trace.points.append(QPointF(x, double(*lo)));
            if (*hi != *lo)
                trace.points.append(QPointF(x, double(*hi)));
        }
        previous = stop - 1;
        row = stop;
    }
}

} // namespace dvs
