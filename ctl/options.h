// The command line of dvs-ctl: a command, its arguments and the options,
// read with QCommandLineParser in two passes (the command first, then the
// options and arguments that it takes).
#pragma once

#include "device/protocol.h"

#include <QString>
#include <QStringList>

namespace ctl {

enum class Command { Ports, Status, Params, Set, Pump, Watch, Capture };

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
    QString csvPath; // empty: no CSV; "-": standard output
    // capture (a watch that also writes the raw traffic)
    QString capturePath;
};

// Reads `arguments` (argv, the program first) into *out. Prints the help,
// the version or a usage error itself; returns -1 when the command is to
// run, else the exit status to end with.
int parseCommandLine(const QStringList &arguments, CtlOptions *out);

} // namespace ctl
