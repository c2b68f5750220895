// Why a session with the module failed, once for every front-end: the kind,
// which each program maps to its own exit status or notice, and a reason in
// one line, without the port's name.
#pragma once

#include "device/portaccess.h"

#include <QMetaType>
#include <QString>

namespace dvs {

struct Failure {
    enum Kind {
        None,
        BadPortName,  // a port name that names nothing openable (not tcp://HOST:PORT)
        Unavailable,  // no such port or host, refused, held by another program, not a capture
        NoPermission, // the user may not open the device
        CannotOpen,   // any other reason the port did not open
        NotOpen,      // a command for a port that is not open
        Lost,         // the device went away; the port is closed
        NotWritten,   // a command did not leave for the device
        NoAnswer,     // no answer after the retries
        BadAnswer,    // only frames that do not fit came back
        Mismatch,     // a set-point reads back other than written
        Expired       // a command waited longer than its requester allowed
    };
    Kind kind = None;
    QString reason;

    bool failed() const { return kind != None; }
};

// Why opening a port failed, in the command line's and the log's words.
Failure openFailure(const PortOpenFailure &failure);

// The same in the operator's words, naming the port: no such device, no
// permission (and what to do about it on Linux), held by another program (and
// which one, when a lock file names it).
QString describeOpenFailure(const QString &portName, const PortOpenFailure &failure);

} // namespace dvs

Q_DECLARE_METATYPE(dvs::Failure)
