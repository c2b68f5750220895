// Which serial ports there are beyond the system's list, and why one would not open, in terms a user can act on: the device is
// missing, the user lacks permission (and which group owns the device), or
// another program holds it (and which, when its lock file names it).
// QSerialPort reports a foreign lock, an exclusive open elsewhere and a
// denied open all as PermissionError; this tells them apart.
#pragma once

#include <QSerialPort>
#include <QString>
#include <QStringList>

class QSerialPortInfo;

namespace dvs {

// The device a port name stands for: "ttyUSB0" and "pts/3" live under /dev,
// a path stays as it is (on Windows the name itself), and so do the names of
// other transports ("tcp://...", "replay:...").
QString portSystemLocation(const QString &name);

// The ports named in DVS_EXTRA_PORTS, separated as in PATH: device paths of
// pseudo-terminals and unusual drivers, which no system port list includes,
// network ports "tcp://HOST:PORT" and captures "replay:FILE" (whose own
// colons are no separators).
QStringList extraPortPaths();

// A USB adapter's identifiers as "vvvv:pppp" in hexadecimal; empty when the
// port does not report both.
QString vidPid(const QSerialPortInfo &info);

struct PortOpenFailure {
    enum Kind {
        NotFound,     // no such device, or no such capture file
        NoPermission, // the user may not open the device
        Busy,         // another program holds it
        BadAddress,   // a network port name that is no "tcp://HOST:PORT"
        HostNotFound, // the host name does not resolve
        Refused,      // the host refused the connection (no server on that port)
        TimedOut,     // the host did not answer in time
        BadCapture,   // a capture file that does not read as one
        Other
    };
    Kind kind = Other;
    QString systemError;  // the transport's own error text
    QString group;        // NoPermission: the group that owns the device, when known
    qint64 holderPid = 0; // Busy: the process its lock file names, when it still runs
    QString holderName;   // that process's command name, when known
};

// Call after open() failed, with the port's error() and errorString().
PortOpenFailure diagnoseOpenFailure(
    const QString &portName, QSerialPort::SerialPortError error, const QString &errorString);

} // namespace dvs
