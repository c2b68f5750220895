#pragma once

#include <QSerialPort>
#include <QString>

namespace panel {

// Who holds a serial device, as its lock file names it.
struct LockHolder {
    qint64 pid = 0; // 0 when no live holder is named
    QString program;
};

// The live process named in the device's lock file (/run/lock/LCK..name), if any.
LockHolder lockHolder(const QString &portName);

// The reason in the operator's words why opening portName failed, from the
// port's own error and what the system tells about the device: no such
// device, no permission (and what to do about it), held by another program
// (and which one, when a lock file names it).
QString describeOpenFailure(const QString &portName, QSerialPort::SerialPortError error, const QString &errorString);

} // namespace panel
