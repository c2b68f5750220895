// A remote command as it arrives on cmd/set, cmd/pump or cmd/query, checked
// before anything reaches the module: the device known, the value a whole
// number of mA from 0 to the device's maximum, nothing missing or extra.
// cmd/ack, cmd/shelve and cmd/reset act on the bridge's alarms, named by
// their key or "all", and never reach the module. cmd/apply names a preset
// of the bridge's own folder (a name, never a path: the broker's word must
// not pick a file elsewhere), cmd/stop stops the one being applied.
#pragma once

#include "device/protocol.h"

#include <QByteArray>
#include <QString>

namespace dvs {

struct CommandRequest {
    enum Kind { Set, Pump, Query, Acknowledge, Shelve, Reset, Apply, Stop };
    Kind kind = Query;
    Device device = Device::Laser;
    quint16 milliamps = 0;
    bool on = false;
    int alarm = kAllAlarms; // an alarm's index, or every alarm
    qint64 shelveSeconds = 0;
    QString preset; // cmd/apply's name

    static constexpr int kAllAlarms = -1;

    bool isAlarmCommand() const { return kind == Acknowledge || kind == Shelve || kind == Reset; }
    // What changes the module's set-points or pumps: refused while a preset is applied.
    bool isModuleCommand() const { return kind == Set || kind == Pump; }

    // What was asked, for the journal and the log: "set laser 120".
    QString describe() const;
};

// `name` is the topic's last level ("set", "pump", "query", "ack", ...). False with the
// reason, in the requester's words, when the command is refused.
bool parseCommandRequest(const QString &name, const QByteArray &payload, CommandRequest *out, QString *reason);

} // namespace dvs
