#include "panel/panelsettings.h"

#include <QDebug>
#include <QSettings>

namespace dvs::settings {

namespace {

const char kLastPortKey[] = "panel/lastPort";
const char kNetworkPortsKey[] = "panel/networkPorts";
const char kWindowPositionKey[] = "panel/windowPosition";

void store(const char *key, const QVariant &value)
{
    QSettings settings;
    settings.setValue(QLatin1String(key), value);
    settings.sync();
    static bool warned = false;
    if (settings.status() != QSettings::NoError && !warned) {
        warned = true;
        qWarning().noquote() << "settings: cannot write" << settings.fileName() << "- the panel will not remember"
                             << key << "and the like this time";
    }
}

QVariant load(const char *key)
{
    QSettings settings;
    return settings.status() == QSettings::NoError ? settings.value(QLatin1String(key)) : QVariant();
}

} // namespace

QString lastPort() { return load(kLastPortKey).toString(); }

void setLastPort(const QString &name) { store(kLastPortKey, name); }

QStringList networkPorts() { return load(kNetworkPortsKey).toStringList(); }

void setNetworkPorts(const QStringList &names) { store(kNetworkPortsKey, names); }

std::optional<QPoint> windowPosition()
{
    const QVariant value = load(kWindowPositionKey);
    if (value.type() != QVariant::Point)
        return std::nullopt;
    return value.toPoint();
}

void setWindowPosition(const QPoint &position) { store(kWindowPositionKey, position); }

} // namespace dvs::settings
