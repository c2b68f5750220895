// What dvs-ctl says about alarms: the health check's verdict in the form of
// the monitoring plugins that Nagios, Icinga and Zabbix run (a status line,
// "|", performance data; exit 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN), and
// the alarm transitions that watch --alarms prints.
#pragma once

#include "alarms/alarmengine.h"

#include <QString>
#include <QVector>

namespace ctl {

enum PluginStatus : int { kPluginOk = 0, kPluginWarning = 1, kPluginCritical = 2, kPluginUnknown = 3 };

struct CheckVerdict {
    int status = kPluginOk;
    QString line; // with its line end
};

// A reading counts as beyond a limit when every one of the samples is beyond
// it (a single odd frame does not page anyone); the status line names the
// readings beyond, the most severe first, with the last sample's value, and
// the performance data carry all nineteen readings of the last sample.
CheckVerdict checkReadings(const QVector<dvs::StatusSample> &samples, const dvs::AlarmLimits &limits);
// "key=value[unit];warn;crit" for each reading, separated by spaces; warn and
// crit as the plugins' ranges ("10:60", "~:60", "10:"), left out when unset.
QString performanceData(const dvs::StatusSample &sample, const dvs::AlarmLimits &limits);
// "DVS UNKNOWN - reason\n"
CheckVerdict checkUnknown(const QString &reason);

// A transition as a line: time, reading, event, value against the limit,
// new state; or as one JSON object.
QString humanTransition(const dvs::AlarmTransition &transition);
QString jsonTransition(const dvs::AlarmTransition &transition);

} // namespace ctl
