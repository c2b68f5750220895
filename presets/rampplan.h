// The arithmetic of a ramp: a set-point moved from one value to another at a
// rate in mA/s, in whole milliamps. Pure: time is passed in. The value due at
// a time never runs ahead of the asked rate (it is rounded toward where the
// ramp began), and the last value is the target itself.
#pragma once

#include <QVector>
#include <QtGlobal>

namespace dvs {

class RampPlan
{
public:
    // A rate of 0 (or below, or not finite) is no ramp: the target at once.
    RampPlan(quint16 from, quint16 to, double rateMaPerS);

    quint16 from() const { return m_from; }
    quint16 to() const { return m_to; }
    double rate() const { return m_rate; }
    bool isRamp() const { return m_rate > 0 && m_from != m_to; }

    // The value due `elapsedMs` after the ramp began: `from` moved toward
    // `to` by rate × time, whole mA, `to` from durationMs() on.
    quint16 valueAt(qint64 elapsedMs) const;
    // When the value due reaches the target; 0 without a ramp.
    qint64 durationMs() const;
    // The first time from which `value` (between from and to) is due.
    qint64 timeOf(quint16 value) const;

    // The value to write `elapsedMs` after the ramp began, from `current`
    // (the value last read back), by a writer that writes at most every
    // `periodMs`: the value due, but no further from `current` than a
    // period's worth of the rate (at least 1 mA). A link slower than the
    // period then slows the ramp instead of making its steps larger.
    quint16 nextValue(quint16 current, qint64 elapsedMs, int periodMs) const;
    // The largest step of a writer writing every `periodMs`.
    int maxStep(int periodMs) const;

    // The values a writer sends when it writes at most every `periodMs`,
    // each the value due at that time, without repeats, ending with `to`:
    // what a ramp puts on the line when every write is answered at once.
    QVector<quint16> steps(int periodMs) const;

private:
    quint16 m_from, m_to;
    double m_rate;
};

} // namespace dvs
