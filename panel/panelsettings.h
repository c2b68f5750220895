#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <optional>

// What the panel remembers across runs, in the platform's usual settings
// store (the application's organisation and name, as main sets them): the
// last port opened, the network ports the operator added and where its
// windows were moved to. A store that cannot be
// read gives the defaults; one that cannot be written loses the values, with
// one warning on the debug channel. Neither changes anything else.
namespace dvs::settings {

QString lastPort();
void setLastPort(const QString &name);
QStringList networkPorts();
void setNetworkPorts(const QStringList &names);
// Where a window was last moved to: the panel's own ("panel") or another of
// its windows, by name ("chart").
std::optional<QPoint> windowPosition(const char *window = "panel");
void setWindowPosition(const QPoint &position, const char *window = "panel");
// The audible signal of unacknowledged alarms; off unless the operator switched it on.
bool alarmSound();
void setAlarmSound(bool on);
// Changes a minute beyond which an alarm chatters (0: none does), set by
// hand in the settings file (panel/chatterLimit); `fallback` when not set.
int chatterLimit(int fallback);

} // namespace dvs::settings
