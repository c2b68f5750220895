// A preset: a named operating point of the module as an ordered list of
// steps (a set-point, possibly ramped; a pump switched; a wait, for a time or
// until a reading is within a range). One JSON file per preset, with a
// version, read as strictly as the limits file: a file that says anything
// this program does not understand, or a step that makes no sense, is
// refused whole, naming the field ("steps[2].mA: 200 is above the laser's
// maximum of 180").
//
//   {"version": 1, "name": "start-up", "description": "...",
//    "steps": [{"set": "laser", "mA": 120, "rate_mA_per_s": 20},
//              {"pump": "laser", "on": true},
//              {"wait_s": 2},
//              {"wait_until": "laser_current_mA", "lo": 115, "hi": 125, "timeout_s": 30}]}
#pragma once

#include "device/protocol.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <array>
#include <optional>

namespace dvs {

// The version this program writes and reads.
constexpr int kPresetFileVersion = 1;
// A preset's name is its file's name without ".json": letters, digits, "_",
// "-" and "." (not first), at most this long.
constexpr int kPresetNameMaxLength = 64;
// More steps than this is no operating point but a script.
constexpr int kPresetMaxSteps = 256;
// The longest wait or time-out a step may ask for (a day): a Qt timer's
// milliseconds are an int, and a longer wait is a mistake.
constexpr double kPresetMaxWaitSeconds = 24 * 3600;

// A rate below this would take longer than a wait may (1100 mA in a day);
// above this no writer could follow it.
constexpr double kPresetMinRate = 0.01, kPresetMaxRate = 100000;

struct PresetStep {
    enum class Kind {
        SetPoint, // device, milliamps, rate
        Pump,     // device, on
        Wait,     // seconds
        WaitUntil // reading within [lo, hi], at most `seconds`
    };
    Kind kind = Kind::SetPoint;
    Device device = Device::Laser;
    quint16 milliamps = 0;
    // mA/s; absent: the runner's default (a site's, else no ramp); 0: no ramp.
    std::optional<double> rate;
    bool on = false;
    double seconds = 0; // Wait: how long; WaitUntil: the time-out
    StatusField reading = StatusField::LaserCurrent;
    double lo = 0, hi = 0; // inclusive, in the reading's unit

    static PresetStep setPoint(Device device, quint16 milliamps, std::optional<double> rate = std::nullopt);
    static PresetStep pump(Device device, bool on);
    static PresetStep wait(double seconds);
    static PresetStep waitUntil(StatusField reading, double lo, double hi, double timeoutSeconds);
};

bool operator==(const PresetStep &a, const PresetStep &b);
inline bool operator!=(const PresetStep &a, const PresetStep &b) { return !(a == b); }

struct Preset {
    QString name;
    QString description;
    QVector<PresetStep> steps;
};

bool operator==(const Preset &a, const Preset &b);
inline bool operator!=(const Preset &a, const Preset &b) { return !(a == b); }

// A step in one line, for a confirmation, the progress and the report:
// "set laser to 120 mA at 20 mA/s", "pump probe on", "wait 2 s",
// "wait until laser_current_mA is within 115..125 (at most 30 s)".
QString describeStep(const PresetStep &step);

// Whether `name` may name a preset (and so a file in a preset folder): no
// path separators, no "..", nothing hidden. False with *error saying why.
bool isValidPresetName(const QString &name, QString *error);

// The file's contents to a preset. False with *error naming the field
// ("steps[1].pump: unknown device \"pumpx\""); *out is left untouched then.
bool parsePreset(const QByteArray &json, Preset *out, QString *error);
// The preset as a file's contents (indented), which
// parsePreset reads back to the same preset.
QByteArray presetToJson(const Preset &preset);

// The module's state as a preset: each device's set-point (at `rate`, when
// given), then each pump as it stands. The module does not report its
// pumps: the caller says what it knows of them (the panel its buttons).
Preset presetFromState(const QString &name, const QString &description, const SetPoints &setPoints,
    const std::array<bool, kDeviceCount> &pumpsOn, std::optional<double> rate = std::nullopt);

} // namespace dvs
