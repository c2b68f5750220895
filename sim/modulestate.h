// The module as a bench would show it: four set-points, four pumps, and
// readings that follow them over time. Time is passed in by the caller (in
// milliseconds from any origin), so tests can step it.
#pragma once

#include "sim/command.h"
#include "sim/ramp.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <array>

namespace sim {

// How a drive current follows a change of its set-point or pump.
struct DriveResponse {
    // mA/s; 0: every change takes ModuleState::kRampMs, whatever its size.
    double rateMaPerS = 0;
    // With a rate: past the new target by this share of the change (a
    // driver's loop that overshoots), then back to it at the same rate.
    double overshootPercent = 0;
};

class ModuleState
{
public:
    // A drive current moves linearly to its new target over this long.
    static constexpr qint64 kRampMs = 500;

    explicit ModuleState(quint32 noiseSeed = 1);

    // Acts on a pump or set-point command; queries change nothing.
    void apply(const Command &c, qint64 nowMs);

    const dvs::SetPoints &setPoints() const { return m_setPoints; }
    bool isPumpOn(dvs::Device d) const { return m_pumps[index(d)].on; }
    double driveCurrent(dvs::Device d, qint64 nowMs) const; // mA, without noise

    void setDriveResponse(const DriveResponse &response) { m_drive = response; }

    // Readings moved on purpose: each replaces its field's value (no noise).
    void setRamps(const QVector<Ramp> &ramps) { m_ramps = ramps; }

    dvs::StatusReadings readings(qint64 nowMs); // every field, with noise
    QByteArray statusFrame(qint64 nowMs);       // 53 bytes, type 27
    QByteArray parameterFrame() const;          // 15 bytes, type 24

private:
    struct Pump {
        bool on = false;
        double fromMa = 0; // current when the last change began
        qint64 changedAtMs = 0;
    };

    static int index(dvs::Device d) { return static_cast<int>(d); }
    void retarget(dvs::Device d, qint64 nowMs); // after a pump or set-point change
    double noise(double amplitude);

    dvs::SetPoints m_setPoints;
    std::array<Pump, dvs::kDeviceCount> m_pumps;
    QRandomGenerator m_random;
    QVector<Ramp> m_ramps;
    DriveResponse m_drive;
    quint16 m_sequence = 0; // carried in an unused word, so frames can be told apart
};

} // namespace sim
