/*
 * Maps elapsed time to whole-milliamp values on a straight line from m_from to m_to. valueAt()
 * rounds the distance moved down and timeOf() rounds the time up, so the two are inverses.
 * nextValue() caps valueAt() by maxStep(), and steps() samples valueAt() at each period.
 */
#include "presets/rampplan.h"

#include <cmath>

namespace dvs {

namespace {

// The product rate × time of a whole number of mA can land a hair below it
// in floating point; it still counts as reached.
constexpr double kEpsilon = 1e-9;

} // namespace

RampPlan::RampPlan(quint16 from, quint16 to, double rateMaPerS)
    : m_from(from)
    , m_to(to)
    , m_rate(std::isfinite(rateMaPerS) && rateMaPerS > 0 ? rateMaPerS : 0)
{ }

quint16 RampPlan::valueAt(qint64 elapsedMs) const
{
    if (!isRamp() || elapsedMs >= durationMs())
        return m_to;
    if (elapsedMs <= 0)
        return m_from;
    const int span = std::abs(int(m_to) - int(m_from));
    // For example, 3 mA/s at 500 ms gives 1.5, so 1 mA has moved.
    const int moved = std::min(span, int(std::floor(m_rate * double(elapsedMs) / 1000.0 + kEpsilon)));
    return quint16(m_to > m_from ? m_from + moved : m_from - moved);
}

qint64 RampPlan::durationMs() const { return isRamp() ? timeOf(m_to) : 0; }

qint64 RampPlan::timeOf(quint16 value) const
{
    if (!isRamp())
        return 0;
    const int moved = std::abs(int(value) - int(m_from));
    // For example, 2 mA from the start at 3 mA/s gives 666.67, so it is due at 667 ms.
    return qint64(std::ceil(double(moved) * 1000.0 / m_rate - kEpsilon));
}

int RampPlan::maxStep(int periodMs) const
{
    if (!isRamp())
        return std::abs(int(m_to) - int(m_from));
    // For example, 3 mA/s with a 100 ms period gives 0.3, raised to the 1 mA minimum.
    return std::max(1, int(std::floor(m_rate * double(std::max(1, periodMs)) / 1000.0 + kEpsilon)));
}

quint16 RampPlan::nextValue(quint16 current, qint64 elapsedMs, int periodMs) const
{
    const quint16 due = valueAt(elapsedMs);
    if (!isRamp())
        return due;
    const int step = maxStep(periodMs);
    if (int(due) > int(current) + step)
        return quint16(current + step);
    if (int(due) < int(current) - step)
        return quint16(current - step);
    return due;
}

QVector<quint16> RampPlan::steps(int periodMs) const
{
    QVector<quint16> values;
    if (!isRamp()) {
        values.append(m_to);
        return values;
    }
    const qint64 period = std::max(1, periodMs);
    quint16 last = m_from;
    // Ends because valueAt() returns m_to from durationMs() on.
    for (qint64 t = period; last != m_to; t += period) {
        const quint16 v = valueAt(t);
        if (v != last)
            values.append(v);
        last = v;
    }
    return values;
}

} // namespace dvs
