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

// What a user who may not open a device can do about it. A group is named
// only when it may both read and write the device and is not root: joining
// root would hand over the whole system, and a group without both rights (the
// "w" of tty on a terminal) opens nothing. Otherwise the device's permissions
// must change, for which a udev rule gives it to dialout.
struct PermissionAdvice {
    QString group;               // a group to join; empty when none will do
    bool inGroupAlready = false; // the user is in it, but this session began before
    QString udevCommand;         // when no group will do: a one-line example that changes the device's group
};

// The device as the permission check sees it.
struct DeviceAccess {
    QString location; // "/dev/ttyUSB0"
    uint groupId = 0;
    QString groupName;        // as the group database names it (the number when it has no name)
    uint mode = 0;            // the permission bits, 0660
    bool userInGroup = false; // the user is listed in that group (whether or not this session has it)
};

PermissionAdvice advisePermission(const DeviceAccess &device);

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
    QString systemError;     // the transport's own error text
    PermissionAdvice advice; // NoPermission
    qint64 holderPid = 0;    // Busy: the process its lock file names, when it still runs
    QString holderName;      // that process's command name, when known
};

// Call after open() failed, with the port's error() and errorString().
PortOpenFailure diagnoseOpenFailure(
    const QString &portName, QSerialPort::SerialPortError error, const QString &errorString);

} // namespace dvs
