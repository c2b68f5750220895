/*
 * Compares a reading's limits, judges a value against them and checks that a set of them makes
 * sense. levelBeyond and limitValue answer from the four optional thresholds alone, with no
 * deadband or delay. limitsProblem stops at the first fault it finds and returns it as translated
 * text naming `where` and the field, or empty text when all is well.
 */
#include "alarms/alarmlimits.h"

#include <QCoreApplication>

#include <cmath>

namespace dvs {

bool ReadingLimits::operator==(const ReadingLimits &other) const
{
    // Every field counts, the delays and latch too; two unset thresholds are equal, a set and an
    // unset one are not.
    return lolo == other.lolo && lo == other.lo && hi == other.hi && hihi == other.hihi && deadband == other.deadband &&
        onDelaySeconds == other.onDelaySeconds && offDelaySeconds == other.offDelaySeconds && latch == other.latch;
}

bool hasAnyLimit(const AlarmLimits &limits)
{
    for (const ReadingLimits &l : limits) {
        if (l.isLimited())
            return true;
    }
    return false;
}

AlarmLevel levelBeyond(const ReadingLimits &limits, double value)
{
    // The most severe check comes first on each side, so with hi 60 and hihi 80 a value of 85 is
    // HiHi and 70 is Hi; 60 itself is nothing, being not strictly beyond. High limits are tried
    // before low ones.
    if (limits.hihi && value > *limits.hihi)
        return AlarmLevel::HiHi;
    if (limits.hi && value > *limits.hi)
        return AlarmLevel::Hi;
    if (limits.lolo && value < *limits.lolo)
        return AlarmLevel::LoLo;
    if (limits.lo && value < *limits.lo)
        return AlarmLevel::Lo;
    return AlarmLevel::None;
}

double limitValue(const ReadingLimits &limits, AlarmLevel level)
{
    // Points at the threshold chosen by the level; None and NoData have no threshold and give NaN
    // at once.
    const std::optional<double> *limit = nullptr;
    switch (level) {
    case AlarmLevel::LoLo:
        limit = &limits.lolo;
        break;
    case AlarmLevel::Lo:
        limit = &limits.lo;
        break;
    case AlarmLevel::Hi:
        limit = &limits.hi;
        break;
    case AlarmLevel::HiHi:
        limit = &limits.hihi;
        break;
    default:
        return std::nan("");
    }
    // A level whose threshold is not set also gives NaN.
    return limit->value_or(std::nan(""));
}

QString limitsProblem(const ReadingLimits &limits, StatusField field, const QString &where)
{
    struct Named {
        const char *name;
        const std::optional<double> &value;
    };
    // In the order they must stand on the number line.
    const Named thresholds[] = {{"lolo", limits.lolo}, {"lo", limits.lo}, {"hi", limits.hi}, {"hihi", limits.hihi}};
    // Finiteness is checked first: a NaN compares false with everything and would slip past the
    // ordering test below.
    for (const Named &t : thresholds) {
        if (t.value && !std::isfinite(*t.value))
            return QCoreApplication::translate("dvs::LimitsFile", "%1.%2: must be a finite number")
                .arg(where, QLatin1String(t.name));
    }
    // Every pair is compared in number-line order, so lo 70 with hi 60 gives "lo (70) is above hi
    // (60)"; the pairs from lolo are tried before those from lo. Equal thresholds pass, as only
    // strictly above is refused.
    for (int i = 0; i < 4; ++i) {
        for (int j = i + 1; j < 4; ++j) {
            const Named &low = thresholds[i], &high = thresholds[j];
            if (low.value && high.value && *low.value > *high.value) {
                return QCoreApplication::translate("dvs::LimitsFile", "%1.%2: %2 (%3) is above %4 (%5)")
                    .arg(where, QLatin1String(low.name))
                    .arg(*low.value)
                    .arg(QLatin1String(high.name))
                    .arg(*high.value);
            }
        }
    }
    const struct {
        const char *name;
        double value;
        double maximum;
        // Marked for translation where it is written, translated only when used, in the same
        // context.
        const char *beyond; // %3 the maximum, %4 the value
    } amounts[] = {{"deadband", limits.deadband, statusFieldSpan(field),
                       QT_TRANSLATE_NOOP("dvs::LimitsFile", "at most the reading's whole range (%3), not %4")},
        {"on_delay_s", limits.onDelaySeconds, kMaxDelaySeconds,
            QT_TRANSLATE_NOOP("dvs::LimitsFile", "at most %3 s (a day), not %4")},
        {"off_delay_s", limits.offDelaySeconds, kMaxDelaySeconds,
            QT_TRANSLATE_NOOP("dvs::LimitsFile", "at most %3 s (a day), not %4")}};
    // For each amount, finite, then not negative, then not beyond its maximum; the deadband's
    // maximum is the span of the reading's field, the delays' a day.
    for (const auto &a : amounts) {
        if (!std::isfinite(a.value))
            return QCoreApplication::translate("dvs::LimitsFile", "%1.%2: must be a finite number")
                .arg(where, QLatin1String(a.name));
        if (a.value < 0)
            return QCoreApplication::translate("dvs::LimitsFile", "%1.%2: must not be negative (%3)")
                .arg(where, QLatin1String(a.name))
                .arg(a.value);
        if (a.value > a.maximum) {
            // The "%1.%2: " prefix is not translated; %1 and %2 take where and the name, %3 the
            // maximum and %4 the value.
            return (QStringLiteral("%1.%2: ") + QCoreApplication::translate("dvs::LimitsFile", a.beyond))
                .arg(where, QLatin1String(a.name))
                .arg(a.maximum)
                .arg(a.value);
        }
    }
    // An empty string is the sign that nothing is wrong.
    return {};
}

} // namespace dvs
