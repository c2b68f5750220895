// A reading moved over time on purpose: from one value to another in a given
// time from the simulator's start, then held, so that limits can be crossed
// in tests and demonstrations ("--ramp laser_temperature_C:25:70:60").
#pragma once

#include "device/protocol.h"

#include <QString>
#include <QVector>

namespace sim {

struct Ramp {
    dvs::StatusField field = dvs::StatusField::GratingTemperature;
    double from = 0, to = 0;
    qint64 durationMs = 0; // 0: at `to` from the start

    // The reading at nowMs (from the simulator's start), without noise.
    double valueAt(qint64 nowMs) const;
};

// "KEY:FROM:TO:SECONDS", KEY as the reading table names it. False with a
// message naming what is wrong.
bool parseRamp(const QString &text, Ramp *out, QString *error);

} // namespace sim
