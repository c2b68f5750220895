/*
 * Models the module's four pumps and set-points and turns them into status and parameter frames.
 * Each command passed to apply restarts a drive current's move from wherever the current is at
 * that moment. driveCurrent derives the current at any time from that starting point, and readings
 * builds every status field from the currents, fixed plate values, cooler swings, noise and ramps.
 * statusFrame encodes those readings word by word into a payload and wraps it as a response frame;
 * parameterFrame does the same with the set-points.
 */
#include "sim/modulestate.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

using dvs::Device;
using dvs::StatusField;

// Where each device's readings sit in the status frame, and how its optical
// output grows with its drive current above the lasing threshold.
struct DeviceReadings {
    // Status fields that receive this device's drive current, optical power, plate temperature and
    // cooler current.
    StatusField current, power, temperature, cooler;
    // Below thresholdMa no light comes out; above it the power rises by slopeMwPerMa for each mA,
    // e.g. the laser at 120 mA gives (120 - 20) * 0.12 = 12 mW.
    double thresholdMa, slopeMwPerMa;
};

// Indexed by Device.
constexpr std::array<DeviceReadings, dvs::kDeviceCount> kDeviceReadings = {{
    {StatusField::LaserCurrent, StatusField::LaserPower, StatusField::LaserTemperature, StatusField::LaserCoolerCurrent,
        20, 0.12},
    {StatusField::ProbeEdfaCurrent, StatusField::ProbeEdfaPower, StatusField::ProbeEdfaTemperature,
        StatusField::ProbeEdfaCoolerCurrent, 15, 0.30},
    {StatusField::PulseEdfaCurrent, StatusField::PulseEdfaPower, StatusField::PulseEdfaTemperature,
        StatusField::PulseEdfaCoolerCurrent, 15, 0.45},
    {StatusField::RamanCurrent, StatusField::RamanPower, StatusField::RamanTemperature, StatusField::RamanCoolerCurrent,
        60, 0.55},
}};

// Start-up targets in mA, one per device in Device order; a pump heads for its value as soon as it
// is switched on.
constexpr dvs::SetPoints kInitialSetPoints = {120, 100, 100, 800};

constexpr double kDarkPowerMw = 1e-4; // -40 dBm: what a detector shows with the pump off
// Each device's cooler current swings by up to 40 mA either way on an 8 s sine.
constexpr double kCoolerSwingMa = 40, kCoolerPeriodMs = 8000;
constexpr double kPlateTemperature = 25, kModuleTemperature = 35;

// The words the host does not read, with values a module would plausibly hold.
struct UnusedWord {
    int offset;
    quint16 value;
};
constexpr int kSequenceOffset = 17;
constexpr std::array<UnusedWord, 3> kUnusedWords = {{{25, 0}, {35, 250}, {45, 10000}}};

// Payload byte 0 sits at frame offset 7, and the frame holds 7 bytes besides its payload.
constexpr int kStatusPayloadLength = dvs::kStatusFrameMinLength - 7;
constexpr int kParameterPayloadLength = dvs::kParameterFrameMinLength - 7;

// Stores the word big-endian, high byte first; the frame offset must be 7 or more and leave room
// for both bytes in the payload.
void putWord(QByteArray *payload, int frameOffset, quint16 word)
{
    (*payload)[frameOffset - 7] = char(word >> 8);
    (*payload)[frameOffset - 6] = char(word & 0xFF);
}

// Callers always add kDarkPowerMw, so the argument stays above zero and the logarithm stays
// finite.
double dbm(double milliwatts) { return 10 * std::log10(milliwatts); }

} // namespace

ModuleState::ModuleState(quint32 noiseSeed)
    : m_setPoints(kInitialSetPoints)
    , m_random(noiseSeed)
{ }

void ModuleState::apply(const Command &c, qint64 nowMs)
{
    switch (c.kind) {
    case CommandKind::PumpOn:
    case CommandKind::PumpOff:
        // Retargeting before the change records the present current, so the new move starts
        // wherever the old one had got to, even halfway.
        retarget(c.device, nowMs);
        m_pumps[index(c.device)].on = c.kind == CommandKind::PumpOn;
        break;
    case CommandKind::SetPoint:
        retarget(c.device, nowMs);
        m_setPoints[index(c.device)] = c.value;
        break;
    // Queries and other kinds leave the state alone.
    default:
        break;
    }
}

void ModuleState::retarget(Device d, qint64 nowMs)
{
    Pump &p = m_pumps[index(d)];
    p.fromMa = driveCurrent(d, nowMs);
    p.changedAtMs = nowMs;
}

double ModuleState::driveCurrent(Device d, qint64 nowMs) const
{
    const Pump &p = m_pumps[index(d)];
    const double target = p.on ? m_setPoints[index(d)] : 0.0;
    if (m_drive.rateMaPerS <= 0) {
        // Fixed-time move: going from 0 to 120 mA, 250 ms in gives 0 + 120 * 0.5 = 60 mA; the
        // clamp holds the current at either end before the change and after kRampMs.
        const double progress = std::clamp(double(nowMs - p.changedAtMs) / kRampMs, 0.0, 1.0);
        return p.fromMa + (target - p.fromMa) * progress;
    }
    // At the rate to the peak past the target, then back to the target.
    const double change = target - p.fromMa;
    // Example: 0 to 100 mA at 200 mA/s with 10% overshoot gives peak 110, out 110 and back 10; it
    // reads 60 at 300 ms, 105 at 575 ms and 100 from 600 ms on. With no change, out and back are
    // both 0 and the target is returned at once.
    const double peak = target + change * m_drive.overshootPercent / 100;
    const double moved = m_drive.rateMaPerS * double(std::max<qint64>(0, nowMs - p.changedAtMs)) / 1000;
    const double out = std::abs(peak - p.fromMa), back = std::abs(peak - target);
    const double sign = change < 0 ? -1 : 1;
    if (moved < out)
        return p.fromMa + sign * moved;
    if (moved < out + back)
        return peak - sign * (moved - out);
    return target;
}

// Uniform in [-amplitude, amplitude), since generateDouble lies in [0, 1); each call advances the
// generator, so the seed fixes the whole sequence of noise.
double ModuleState::noise(double amplitude) { return (m_random.generateDouble() * 2 - 1) * amplitude; }

dvs::StatusReadings ModuleState::readings(qint64 nowMs)
{
    dvs::StatusReadings r {};
    for (int i = 0; i < dvs::kDeviceCount; ++i) {
        const DeviceReadings &where = kDeviceReadings[i];
        const double current = driveCurrent(static_cast<Device>(i), nowMs);
        const double lightMw = qMax(0.0, current - where.thresholdMa) * where.slopeMwPerMa;
        // A drive at exactly 0 reads 0; otherwise the noisy reading is clamped so it never goes
        // negative.
        r[int(where.current)] = current > 0 ? qMax(0.0, current + noise(0.2)) : 0.0;
        r[int(where.power)] = dbm(kDarkPowerMw + lightMw) + noise(0.03);
        r[int(where.temperature)] = kPlateTemperature + noise(0.2);
        // Each cooler works against its own slow drift, in its own phase.
        const double phase = 2 * M_PI * (double(nowMs) / kCoolerPeriodMs + i / 4.0);
        r[int(where.cooler)] = kCoolerSwingMa * std::sin(phase) + noise(2);
    }
    r[int(StatusField::GratingTemperature)] = kPlateTemperature + noise(0.2);
    r[int(StatusField::GratingCoolerCurrent)] =
        kCoolerSwingMa / 2 * std::cos(2 * M_PI * nowMs / kCoolerPeriodMs) + noise(2);
    r[int(StatusField::ModuleTemperature)] = kModuleTemperature + noise(0.5);
    // Applied last, so a ramp replaces both its field's simulated value and its noise.
    for (const Ramp &ramp : m_ramps)
        r[int(ramp.field)] = ramp.valueAt(nowMs);
    return r;
}

QByteArray ModuleState::statusFrame(qint64 nowMs)
{
    const dvs::StatusReadings r = readings(nowMs);
    QByteArray payload(kStatusPayloadLength, '\0');
    for (int i = 0; i < dvs::kStatusFieldCount; ++i) {
        const auto field = static_cast<StatusField>(i);
        putWord(&payload, dvs::statusFieldOffset(field), dvs::encodeStatusWord(field, r[i]));
    }
    // The 16-bit sequence goes up by one per frame and wraps from 65535 to 0, so successive status
    // frames differ, doubled and flood frames included.
    putWord(&payload, kSequenceOffset, m_sequence++);
    for (const UnusedWord &w : kUnusedWords)
        putWord(&payload, w.offset, w.value);
    return dvs::responseFrame(dvs::kStatusQuery, payload);
}

QByteArray ModuleState::parameterFrame() const
{
    QByteArray payload(kParameterPayloadLength, '\0');
    // Set-points go in Device order as words at frame offsets 7, 9, 11 and 13.
    for (int i = 0; i < dvs::kDeviceCount; ++i)
        putWord(&payload, 7 + 2 * i, m_setPoints[i]);
    return dvs::responseFrame(dvs::kParameterQuery, payload);
}

} // namespace sim
