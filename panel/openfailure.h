#pragma once

#include <QSerialPort>
#include <QString>

namespace dvs {

// The reason in the operator's words why opening portName failed: no such
// device, no permission (and what to do about it on Linux), held by another
// program (and which one, when a lock file names it).
QString describeOpenFailure(const QString &portName, QSerialPort::SerialPortError error, const QString &errorString);

} // namespace dvs
