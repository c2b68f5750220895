// The operator's limits on the readings: for each, up to four thresholds and
// how an alarm on them comes and goes. Nothing is limited until the operator
// says so; there are no built-in limits.
#pragma once

#include <QMetaType>
#include <QString>

#include <array>
#include <optional>

#include "alarms/alarmtypes.h"
#include "device/protocol.h"

namespace dvs {

struct ReadingLimits {
    // Each optional. lo and hi warn, lolo and hihi alarm; a limit is crossed
    // only when the value is strictly beyond it.
    std::optional<double> lolo, lo, hi, hihi;
    // In the reading's unit, on clearing only: the value must come back
    // inside its limit by this much before the alarm clears.
    double deadband = 0;
    // Seconds a condition must hold before it is raised, or cleared.
    double onDelaySeconds = 0;
    double offDelaySeconds = 0;
    // A latched alarm stays until the operator acknowledges and resets it.
    bool latch = false;

    bool isLimited() const { return lolo || lo || hi || hihi; }
    bool operator==(const ReadingLimits &other) const;
    bool operator!=(const ReadingLimits &other) const { return !(*this == other); }
};

// Indexed by StatusField.
using AlarmLimits = std::array<ReadingLimits, kStatusFieldCount>;

bool hasAnyLimit(const AlarmLimits &limits);

// The most severe limit that `value` is strictly beyond, judged on its own
// (no deadband, no delays): what a one-off check reports.
AlarmLevel levelBeyond(const ReadingLimits &limits, double value);
// The limit's value for a level; NaN when that limit is not set.
double limitValue(const ReadingLimits &limits, AlarmLevel level);

// Delays longer than a day are refused: no process condition waits that long,
// and a typing slip ("3600" for "36") should not silence an alarm for hours.
constexpr double kMaxDelaySeconds = 24 * 3600;

// Empty when the limits of `field` make sense, else what is wrong, naming the
// field after `where` ("readings.laser_temperature_C"):
// "readings.laser_temperature_C: lo (70) is above hi (60)". A deadband wider
// than the reading's whole range would never let its alarm clear.
QString limitsProblem(const ReadingLimits &limits, StatusField field, const QString &where);

} // namespace dvs

Q_DECLARE_METATYPE(dvs::AlarmLimits)
