// The command line of dvs-ctl: a command, its arguments and the options,
// read with QCommandLineParser in two passes (the command first, then the
// options and arguments that it takes).
#pragma once

#include "device/protocol.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace ctl {

enum class Command { Ports, Status, Params, Set, Pump, Watch, Check, Capture, Apply, Presets, SavePreset };

struct CtlOptions {
    Command command = Command::Status;
    QString port; // as given with -p, or $DVS_PORT
    int timeoutMs = 1000;
    int retries = 2;
    bool json = false;
    // set and pump
    dvs::Device device = dvs::Device::Laser;
    quint16 milliamps = 0;
    bool verify = true;
    bool pumpOn = false;
    // watch
    int intervalMs = 1000;
    int count = 0;      // readings; 0: no limit
    int durationMs = 0; // 0: no limit
    bool listen = false;
    QString csvPath;     // empty: no CSV; "-": standard output
    bool alarms = false; // watch --alarms: the alarm transitions too
    // check and watch --alarms
    QString limitsPath; // empty: the shared file in the user's configuration
    int samples = 3;    // check
    // capture (a watch that also writes the raw traffic)
    QString capturePath;
    // set, apply, save-preset: mA/s, from --rate, else $DVS_RAMP_RATE; unset:
    // no ramp (apply: each step's own rate, else none)
    std::optional<double> rate;
    // apply: a name or a file; save-preset: a name
    QString preset;
    QString description;  // save-preset
    bool replace = false; // save-preset --force
    // apply: the limits of the alarm rule (limitsPath, as check reads them)
};

// Reads `arguments` (argv, the program first) into *out. Prints the help,
// the version or a usage error itself; returns -1 when the command is to
// run, else the exit status to end with.
int parseCommandLine(const QStringList &arguments, CtlOptions *out);

} // namespace ctl
