/*
 * Puts a serial port into the module's line format: the fixed baud rate in both directions, 8 data
 * bits, one stop bit, no parity and no flow control.
 */
#include "device/linesettings.h"

#include <QSerialPort>

namespace dvs {

void applyLineSettings(QSerialPort *port)
{
    port->setBaudRate(kLineBaudRate, QSerialPort::AllDirections);
    port->setDataBits(QSerialPort::Data8);
    port->setStopBits(QSerialPort::OneStop);
    port->setFlowControl(QSerialPort::NoFlowControl);
    port->setParity(QSerialPort::NoParity);
}

} // namespace dvs
