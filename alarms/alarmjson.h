// The alarms as JSON, for the programs that hand them on to other programs
// (dvs-ctl watch --alarms --json, the bridge's alarms topics): one
// transition, and the alarms in force now. Keys and names are the ASCII ones
// of the alarm model; times are UTC in RFC 3339 with milliseconds.
#pragma once

#include <QDateTime>
#include <QJsonObject>

#include "alarms/alarmengine.h"

namespace dvs {

// {"time", "alarm", "event", "level", "state", "limit", "value", "by",
// "changes"}: limit and value only where they exist, by only for a remote
// client, changes (within the minute before) only for the chatter events.
QJsonObject transitionJson(const AlarmTransition &transition);

// {"time": now, "alarms": [{"alarm", "level", "severity", "state", "limit",
// "value", "raised", "chattering"}]}: every alarm active or latched (what
// the panel's alarm button counts) or chattering (then "chattering": true), in
// the order of the reading table, the module's no-data alarm last; value and
// time are those of its raising.
QJsonObject activeAlarmsJson(const AlarmEngine &engine, const QDateTime &now);

} // namespace dvs
