// What one command frame asks of the module, and the line a person reads for it.
#pragma once

#include "device/protocol.h"

#include <QString>

namespace sim {

enum class CommandKind {
    PumpOn,
    PumpOff,
    SetPoint,
    QueryParameters,
    QueryStatus,
    Unknown,  // a good frame with a code the module does not know
    BadFrame, // sync bytes found, but fixed bytes or checksum wrong: ignored
};

struct Command {
    CommandKind kind = CommandKind::Unknown;
    dvs::Device device = dvs::Device::Laser; // for pump and set-point commands
    quint16 value = 0;                       // the frame's value field
    quint8 code = 0;
};

Command interpretCommand(quint8 code, quint16 value);
QString deviceName(dvs::Device d);  // "laser", "probe-edfa", "pulse-edfa", "raman"
QString describe(const Command &c); // "pump raman on", "set laser 120", "query status"

} // namespace sim
