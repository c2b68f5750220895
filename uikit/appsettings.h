#pragma once

#include <QString>

// Text values in the ini file "config.txt" of the application directory (the
// working directory while that is still unknown). Each call opens and releases
// its own settings object, so a written value is on disk when the call returns.
namespace App {

QString settingsFilePath();

// The value of key inside group, or an empty string when absent or unreadable.
QString readSetting(const QString &group, const QString &key);
QString readSetting(const QString &key); // group "AppConfig"

void writeSetting(const QString &group, const QString &key, const QString &value);
void writeSetting(const QString &key, const QString &value); // group "AppConfig"

// Stores "sValue" under "skey" in group "AppConfig".
void writeSampleSetting();

} // namespace App
