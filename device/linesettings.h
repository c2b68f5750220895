// The module's line: 115200 baud, 8 data bits, no parity, one stop bit, no
// flow control. The link, the simulated module and the tests all set a port
// up through this one function.
#pragma once

class QSerialPort;

namespace dvs {

constexpr int kLineBaudRate = 115200;
// 8N1 carries 10 bits per byte on the wire.
constexpr int kLineBytesPerSecond = kLineBaudRate / 10;

void applyLineSettings(QSerialPort *port);

} // namespace dvs
