// The simulator's command line.
#pragma once

#include "sim/faults.h"
#include "sim/modulestate.h"
#include "sim/ramp.h"

#include <QString>
#include <QStringList>

namespace sim {

struct SimOptions {
    QString portName; // --port NAME: a real serial port
    bool pty = false; // --pty: a new pseudo-terminal
    bool quiet = false;
    quint32 seed = 1;
    FaultOptions faults;
    QVector<Ramp> ramps; // --ramp, repeatable
    DriveResponse drive; // --drive-rate, --overshoot
    QString replayPath;  // --replay FILE: play a capture's module side instead
    double speed = 1.0;  // --speed X: the replay X times as fast
};

// False with a message when the arguments make no sense; exits for --help.
bool parseOptions(const QStringList &arguments, SimOptions *out, QString *error);

} // namespace sim
