// A recording's rows over a view of its time as the trend chart draws them:
// each pixel column as the minimum and maximum of every row in it (a spike of
// one row stays visible at every zoom), the runs of the curves broken where
// two rows lie further apart than the live chart's gap.
#pragma once

#include "chart/trendhistory.h"
#include "record/recording.h"

namespace dvs {

// The rows of [from, to) in `columns` equal columns of time. A column of a
// single row keeps that row's time, so that a cursor on the row meets its point.
void recordingEnvelope(const Recording &recording, qint64 from, qint64 to, int columns, EnvelopeSeries *out);

} // namespace dvs
