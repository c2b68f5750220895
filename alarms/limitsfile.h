// The limits on disk: one JSON file shared by the panel and dvs-ctl, with a
// version, read strictly (a file that says something this program does not
// understand is refused, naming the field) and written atomically.
#pragma once

#include <QByteArray>
#include <QString>

#include "alarms/alarmlimits.h"

namespace dvs {

// The version this program writes and reads.
constexpr int kLimitsFileVersion = 1;

// The platform's place for the user's configuration, in a folder "dvs"
// shared by the programs: ~/.config/dvs/limits.json on Linux,
// %LOCALAPPDATA%/dvs/limits.json on Windows.
QString defaultLimitsPath();

// The file's contents to limits. False with *error naming the field
// ("readings.laser_temperature_C.hi: a number is needed, not a string");
// *out is left untouched then.
bool parseLimits(const QByteArray &json, AlarmLimits *out, QString *error);
QByteArray limitsToJson(const AlarmLimits &limits);

// Reads a file. A missing file is an error only when mustExist (a file the
// operator named); otherwise it means that nothing is limited. Anything but
// a regular file of at most a megabyte is refused.
bool readLimitsFile(const QString &path, bool mustExist, AlarmLimits *out, QString *error);
// Checks the limits, then replaces the file through QSaveFile: a crash or a
// full disk while saving leaves the old file whole. Creates the folder.
// *reason, when given, gets the system's reason of a failed save alone
// ("No space left on device"), for a window to put after its own words.
bool writeLimitsFile(const QString &path, const AlarmLimits &limits, QString *error, QString *reason = nullptr);

} // namespace dvs
