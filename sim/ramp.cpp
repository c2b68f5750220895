/*
 * Computes a ramped reading at a given time, and builds a Ramp from a KEY:FROM:TO:SECONDS argument
 * by looking the key up in the reading table.
 */
#include "sim/ramp.h"

#include "device/readingtable.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace sim {

double Ramp::valueAt(qint64 nowMs) const
{
    if (durationMs <= 0)
        return to;
    // e.g. 25 to 70 over 60000 ms gives 47.5 at 30000 ms; before 0 it holds at from, and after the
    // end at to.
    const double progress = std::clamp(double(nowMs) / double(durationMs), 0.0, 1.0);
    return from + (to - from) * progress;
}

bool parseRamp(const QString &text, Ramp *out, QString *error)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 4) {
        *error = QStringLiteral("--ramp takes KEY:FROM:TO:SECONDS, not \"%1\"").arg(text);
        return false;
    }
    const dvs::ReadingInfo *info = nullptr;
    for (const dvs::ReadingInfo &r : dvs::kReadings) {
        if (parts.at(0) == QLatin1String(r.key))
            info = &r;
    }
    if (!info) {
        *error =
            QStringLiteral("--ramp: no reading \"%1\" (the keys are those of dvs-ctl status --json)").arg(parts.at(0));
        return false;
    }
    bool okFrom = false, okTo = false, okSeconds = false;
    // The C locale keeps the decimal point a dot whatever the system locale is.
    const QLocale c = QLocale::c();
    const double from = c.toDouble(parts.at(1), &okFrom);
    const double to = c.toDouble(parts.at(2), &okTo);
    const double seconds = c.toDouble(parts.at(3), &okSeconds);
    if (!okFrom || !okTo || !std::isfinite(from) || !std::isfinite(to)) {
        *error = QStringLiteral("--ramp %1: FROM and TO are numbers").arg(text);
        return false;
    }
    // !(seconds >= 0) refuses NaN as well as negatives; the seconds are later rounded to whole
    // milliseconds.
    if (!okSeconds || !(seconds >= 0) || seconds > 24 * 3600) {
        *error = QStringLiteral("--ramp %1: SECONDS is a number from 0 to 86400").arg(text);
        return false;
    }
    *out = {info->field, from, to, qint64(std::llround(seconds * 1000))};
    return true;
}

} // namespace sim
