#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <optional>

// What the panel remembers across runs, in the platform's usual settings
// store (the application's organisation and name, as main sets them): the
// last port opened, the network ports the operator added and where the
// window was moved to. A store that cannot be
// read gives the defaults; one that cannot be written loses the values, with
// one warning on the debug channel. Neither changes anything else.
namespace dvs::settings {

QString lastPort();
void setLastPort(const QString &name);
QStringList networkPorts();
void setNetworkPorts(const QStringList &names);
std::optional<QPoint> windowPosition();
void setWindowPosition(const QPoint &position);

} // namespace dvs::settings
