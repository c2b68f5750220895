/*
 * Maps a command frame's code and value to a Command, and turns a Command back into one readable
 * console line. The two query codes are checked first. Then each device in turn is tried against
 * its pump-on, pump-off and set-point codes, and the first match wins. A code that matches nothing
 * stays Unknown, and describe prints its raw code and value.
 */
#include "sim/command.h"

namespace sim {

namespace {

// Indexed by the numeric value of dvs::Device, so the order must follow that enum.
constexpr const char *kDeviceNames[dvs::kDeviceCount] = {"laser", "probe-edfa", "pulse-edfa", "raman"};

} // namespace

Command interpretCommand(quint8 code, quint16 value)
{
    Command c;
    c.code = code;
    c.value = value;
    if (code == dvs::kParameterQuery) {
        c.kind = CommandKind::QueryParameters;
        return c;
    }
    if (code == dvs::kStatusQuery) {
        c.kind = CommandKind::QueryStatus;
        return c;
    }
    for (int i = 0; i < dvs::kDeviceCount; ++i) {
        const auto d = static_cast<dvs::Device>(i);
        c.device = d;
        if (code == dvs::pumpOnCode(d))
            c.kind = CommandKind::PumpOn;
        else if (code == dvs::pumpOffCode(d))
            c.kind = CommandKind::PumpOff;
        else if (code == dvs::setPointCode(d))
            c.kind = CommandKind::SetPoint;
        else
            continue;
        return c;
    }
    // The loop leaves the last device it tried in device, so an unmatched code resets it to Laser.
    c.device = dvs::Device::Laser;
    return c;
}

QString deviceName(dvs::Device d) { return QString::fromLatin1(kDeviceNames[static_cast<int>(d)]); }

QString describe(const Command &c)
{
    switch (c.kind) {
    case CommandKind::PumpOn:
        return QStringLiteral("pump %1 on").arg(deviceName(c.device));
    case CommandKind::PumpOff:
        return QStringLiteral("pump %1 off").arg(deviceName(c.device));
    case CommandKind::SetPoint:
        return QStringLiteral("set %1 %2").arg(deviceName(c.device)).arg(c.value);
    case CommandKind::QueryParameters:
        return QStringLiteral("query parameters");
    case CommandKind::QueryStatus:
        return QStringLiteral("query status");
    case CommandKind::BadFrame:
        return QStringLiteral("bad frame ignored");
    case CommandKind::Unknown:
        break;
    }
    // Unknown falls out of the switch to here, as does any kind the switch does not list.
    return QStringLiteral("unknown command %1 value %2").arg(c.code).arg(c.value);
}

} // namespace sim
