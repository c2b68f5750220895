// What dvs-ctl prints for an answer or a reading: human-readable lines, one
// JSON object a line, or CSV rows. Names, keys, units and decimals come from
// the reading table.
#pragma once

#include "device/readingstream.h"

#include <QSerialPortInfo>
#include <QString>

namespace ctl {

// Nineteen lines: English caption, value to the reading's decimals, unit.
QString humanStatus(const dvs::StatusSample &sample);
// The receive time on a line of its own, the nineteen lines, a blank line:
// one block per reading of watch.
QString humanStatusBlock(const dvs::StatusSample &sample);
// {"received":"2026-12-16T08:30:00.125Z","grating_temperature_C":25.3,...}
QString jsonStatus(const dvs::StatusSample &sample);

// Four lines: device name and set-point.
QString humanParameters(const dvs::ParameterSample &sample);
// {"received":"...","laser_setpoint_mA":120,"probe_setpoint_mA":100,...}
QString jsonParameters(const dvs::ParameterSample &sample);
QString parameterKey(dvs::Device device); // "laser_setpoint_mA"

// "received" and the nineteen keys; then one row per reading, the same shape
// every time (each value to its reading's decimals).
QString csvHeader();
QString csvRow(const dvs::StatusSample &sample);

// A serial port of the system: name, description, manufacturer, VID:PID,
// serial number; a device path from DVS_EXTRA_PORTS has its path alone.
struct PortRow {
    QString name, description, manufacturer, vidPid, serialNumber;
};
PortRow portRow(const QSerialPortInfo &info);
QString humanPort(const PortRow &row); // tab-separated, "-" for unknown
QString jsonPort(const PortRow &row);

} // namespace ctl
