/*
 * Each accessor opens a fresh QSettings on the application's default store. store writes and syncs
 * at once, then reports a failed write only once per run. load returns an empty QVariant when the
 * store reports an error, so each getter's conversion yields its default: an empty string or list,
 * false, no position, or the caller's fallback.
 */
#include "panel/panelsettings.h"

#include <QDebug>
#include <QSettings>

namespace dvs::settings {

namespace {

const char kLastPortKey[] = "panel/lastPort";
const char kNetworkPortsKey[] = "panel/networkPorts";
// Appended to the window's name, so "panel" becomes "panel/windowPosition".
const char kWindowPositionKey[] = "/windowPosition"; // after the window's name
const char kAlarmSoundKey[] = "panel/alarmSound";
const char kChatterLimitKey[] = "panel/chatterLimit";

void store(const QString &key, const QVariant &value)
{
    QSettings settings;
    settings.setValue(key, value);
    settings.sync();
    // The static flag is shared by every key, so at most one warning appears per process.
    static bool warned = false;
    if (settings.status() != QSettings::NoError && !warned) {
        warned = true;
        qWarning().noquote() << "settings: cannot write" << settings.fileName() << "- the panel will not remember"
                             << key << "and the like this time";
    }
}

QVariant load(const QString &key)
{
    QSettings settings;
    return settings.status() == QSettings::NoError ? settings.value(key) : QVariant();
}

QString positionKey(const char *window) { return QLatin1String(window) + QLatin1String(kWindowPositionKey); }

} // namespace

QString lastPort() { return load(QLatin1String(kLastPortKey)).toString(); }

void setLastPort(const QString &name) { store(QLatin1String(kLastPortKey), name); }

QStringList networkPorts() { return load(QLatin1String(kNetworkPortsKey)).toStringList(); }

void setNetworkPorts(const QStringList &names) { store(QLatin1String(kNetworkPortsKey), names); }

std::optional<QPoint> windowPosition(const char *window)
{
    const QVariant value = load(positionKey(window));
    // An absent value, or one stored as another type, gives no position, and the caller keeps its
    // own placement.
    if (value.type() != QVariant::Point)
        return std::nullopt;
    return value.toPoint();
}

void setWindowPosition(const QPoint &position, const char *window) { store(positionKey(window), position); }

bool alarmSound() { return load(QLatin1String(kAlarmSoundKey)).toBool(); }

void setAlarmSound(bool on) { store(QLatin1String(kAlarmSoundKey), on); }

int chatterLimit(int fallback)
{
    bool ok = false;
    const int limit = load(QLatin1String(kChatterLimitKey)).toInt(&ok);
    // A value that is not a number, or is negative, gives the fallback; 0 is accepted.
    return ok && limit >= 0 ? limit : fallback;
}

} // namespace dvs::settings
