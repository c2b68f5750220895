/*
 * Stores string values in an ini-format file through QSettings, with a new settings object built
 * and discarded on each call, so nothing is kept between calls. The overloads without a group use
 * "AppConfig". The path depends on appPath, so calls made before it is set use config.txt in the
 * working directory.
 */
#include "uikit/appsettings.h"

#include <QDir>
#include <QSettings>

#include "uikit/appvalues.h"

namespace App {

namespace {
const QString defaultGroup = QStringLiteral("AppConfig");
const QString fileName = QStringLiteral("config.txt");
} // namespace

QString settingsFilePath()
{
    // A relative name resolves against the working directory.
    return appPath.isEmpty() ? fileName : QDir(appPath).filePath(fileName);
}

QString readSetting(const QString &group, const QString &key)
{
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    settings.beginGroup(group);
    // An absent key gives an invalid variant, whose toString() is empty.
    const QString value = settings.value(key).toString();
    settings.endGroup();
    return value;
}

QString readSetting(const QString &key) { return readSetting(defaultGroup, key); }

void writeSetting(const QString &group, const QString &key, const QString &value)
{
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    settings.beginGroup(group);
    settings.setValue(key, value);
    settings.endGroup();
    // The settings object writes the file when it goes out of scope.
}

void writeSetting(const QString &key, const QString &value) { writeSetting(defaultGroup, key, value); }

void writeSampleSetting() { writeSetting(defaultGroup, QStringLiteral("skey"), QStringLiteral("sValue")); }

} // namespace App
