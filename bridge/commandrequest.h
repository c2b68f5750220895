// A remote command as it arrives on cmd/set, cmd/pump or cmd/query, checked
// before anything reaches the module: the device known, the value a whole
// number of mA from 0 to the device's maximum, nothing missing or extra.
#pragma once

#include "device/protocol.h"

#include <QByteArray>
#include <QString>

namespace dvs {

struct CommandRequest {
    enum Kind { Set, Pump, Query };
    Kind kind = Query;
    Device device = Device::Laser;
    quint16 milliamps = 0;
    bool on = false;

    // What was asked, for the journal and the log: "set laser 120".
    QString describe() const;
};

// `name` is the topic's last level ("set", "pump", "query"). False with the
// reason, in the requester's words, when the command is refused.
bool parseCommandRequest(const QString &name, const QByteArray &payload, CommandRequest *out, QString *reason);

} // namespace dvs
