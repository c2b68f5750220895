// How dvs-ctl ends: the exit statuses of BSD's sysexits.h (spelled out here,
// since not every platform has the header), and a failed step's reason. The
// module client's failures map to them here; their texts are the client's.
#pragma once

#include "client/failure.h"

#include <QString>

namespace ctl {

enum ExitStatus : int {
    kExitOk = 0,
    kExitUsage = 64,        // EX_USAGE: a bad command line; nothing was sent
    kExitUnavailable = 69,  // EX_UNAVAILABLE: no such port, or another program holds it
    kExitIoError = 74,      // EX_IOERR: the device went away, or a write failed
    kExitNoAnswer = 75,     // EX_TEMPFAIL: no answer after the retries
    kExitBadAnswer = 76,    // EX_PROTOCOL: an answer that does not fit, or a failed verification
    kExitNoPermission = 77, // EX_NOPERM: the user may not open the device
    kExitConfig = 78,       // EX_CONFIG: a limits or preset file that cannot be read or makes no sense
    // Beyond sysexits.h: apply stopped by an alarm, and a run stopped by
    // Ctrl+C or SIGTERM (128 + SIGINT, as a shell reports it).
    kExitAlarm = 79,
    kExitStopped = 130
};

struct Failure {
    int status = kExitOk;
    QString reason; // one line, without the port's name

    bool failed() const { return status != kExitOk; }
};

// The client's failure with dvs-ctl's exit status for its kind.
Failure fromClient(const dvs::Failure &failure);

// "dvs-ctl: PORT: reason" on standard error; returns the failure's status.
int report(const QString &port, const Failure &failure);

} // namespace ctl
