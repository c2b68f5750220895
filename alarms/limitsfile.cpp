/*
 * Reads, checks and writes the operator's limits as JSON: a version and a readings object keyed by
 * reading key. parseLimits is strict: an unknown key, a key given twice, a wrong type, a number
 * that is not finite or limits that limitsProblem refuses each stop it with one message naming the
 * field's path, and its output is written only when everything passed. limitsToJson writes back
 * only the readings with a threshold. writeLimitsFile checks every reading before touching the
 * disk and saves through QSaveFile; readLimitsFile takes a missing file, when allowed, as no
 * limits.
 */
#include "alarms/limitsfile.h"

#include "console/jsonkeys.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <cmath>

#include "device/filesync.h"
#include "device/readingtable.h"
#include "device/regularfile.h"

namespace dvs {

namespace {

const QString kVersion = QStringLiteral("version");
const QString kReadingsKey = QStringLiteral("readings");
// In the same order as kLimitMembers: index i names the member at index i.
const char *const kLimitNames[] = {"lolo", "lo", "hi", "hihi"};

// Nineteen readings' limits take a few kilobytes; more is no limits file.
const qint64 kMaxLimitsFileBytes = 1 << 20;

// Pointers to members let one loop set or read each threshold by its index.
std::optional<double> ReadingLimits::*const kLimitMembers[] = {
    &ReadingLimits::lolo, &ReadingLimits::lo, &ReadingLimits::hi, &ReadingLimits::hihi};

struct Amount {
    const char *name;
    double ReadingLimits::*member;
};
// Plain numbers, always present, unlike the optional thresholds; each is always written.
const Amount kAmounts[] = {{"deadband", &ReadingLimits::deadband}, {"on_delay_s", &ReadingLimits::onDelaySeconds},
    {"off_delay_s", &ReadingLimits::offDelaySeconds}};
const char kLatch[] = "latch";

// Describes the wrong value in an error message; a string is cut to 20 characters so a long one
// does not swamp it.
QString typeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QCoreApplication::translate("dvs::LimitsFile", "null");
    case QJsonValue::Bool:
        return QCoreApplication::translate("dvs::LimitsFile", "true or false");
    case QJsonValue::Double:
        return QCoreApplication::translate("dvs::LimitsFile", "a number");
    case QJsonValue::String:
        return QCoreApplication::translate("dvs::LimitsFile", "the string \"%1\"").arg(value.toString().left(20));
    case QJsonValue::Array:
        return QCoreApplication::translate("dvs::LimitsFile", "a list");
    case QJsonValue::Object:
        return QCoreApplication::translate("dvs::LimitsFile", "an object");
    case QJsonValue::Undefined:
        break;
    }
    return QCoreApplication::translate("dvs::LimitsFile", "nothing");
}

bool readNumber(const QJsonValue &value, const QString &field, double *out, QString *error)
{
    // Any JSON number passes this test, an integer as well.
    if (!value.isDouble()) {
        *error = QCoreApplication::translate("dvs::LimitsFile", "%1: a number is needed, not %2")
                     .arg(field, typeName(value));
        return false;
    }
    // A value that is not finite is refused with the field's name.
    if (!std::isfinite(value.toDouble())) {
        *error = QCoreApplication::translate("dvs::LimitsFile", "%1: must be a finite number").arg(field);
        return false;
    }
    *out = value.toDouble();
    return true;
}

// A linear search of the reading table; nullptr for a key it does not hold.
const ReadingInfo *readingByKey(const QString &key)
{
    for (const ReadingInfo &info : kReadings) {
        if (key == QLatin1String(info.key))
            return &info;
    }
    return nullptr;
}

bool readReading(const QJsonValue &value, StatusField reading, const QString &where, ReadingLimits *out, QString *error)
{
    if (!value.isObject()) {
        *error = QCoreApplication::translate("dvs::LimitsFile", "%1: an object of limits is needed, not %2")
                     .arg(where, typeName(value));
        return false;
    }
    const QJsonObject object = value.toObject();
    ReadingLimits limits;
    // Each key is matched against the thresholds, the amounts and latch; a key none of them claims
    // is refused.
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString field = where + QLatin1Char('.') + it.key();
        bool known = false;
        for (int i = 0; i < 4; ++i) {
            if (it.key() != QLatin1String(kLimitNames[i]))
                continue;
            known = true;
            // A threshold given as null stays unset; the break only ends the search among the
            // threshold names. An amount given as null is refused by readNumber.
            if (it.value().isNull())
                break; // no such limit, said outright
            double number = 0;
            if (!readNumber(it.value(), field, &number, error))
                return false;
            // Assigns through the pointer to member, setting the optional.
            limits.*kLimitMembers[i] = number;
        }
        for (const Amount &a : kAmounts) {
            if (it.key() != QLatin1String(a.name))
                continue;
            known = true;
            // On failure the function returns before `out` is touched.
            if (!readNumber(it.value(), field, &(limits.*a.member), error))
                return false;
        }
        if (it.key() == QLatin1String(kLatch)) {
            known = true;
            if (!it.value().isBool()) {
                *error = QCoreApplication::translate("dvs::LimitsFile", "%1: true or false is needed, not %2")
                             .arg(field, typeName(it.value()));
                return false;
            }
            limits.latch = it.value().toBool();
        }
        if (!known) {
            *error = QCoreApplication::translate("dvs::LimitsFile",
                "%1: unknown key (known: lolo, lo, hi, hihi, deadband, on_delay_s, "
                "off_delay_s, latch)")
                         .arg(field);
            return false;
        }
    }
    // The reading as a whole is checked only after every key is read, so key order does not
    // matter: {"hi": 60, "lo": 70} fails with "lo (70) is above hi (60)".
    const QString problem = limitsProblem(limits, reading, where);
    if (!problem.isEmpty()) {
        *error = problem;
        return false;
    }
    *out = limits;
    return true;
}

// Where the parser gave up, as line:column, and the last key before it: a
// bare NaN or a missing comma is then found by the field it belongs to.
QString whereParsingStopped(const QByteArray &json, int offset)
{
    const QByteArray before = json.left(offset);
    const int line = before.count('\n') + 1;
    const int column = offset - (before.lastIndexOf('\n') + 1) + 1;
    QString text = QCoreApplication::translate("dvs::LimitsFile", "line %1, column %2").arg(line).arg(column);
    // The last quoted key (1 to 64 characters, no quote or backslash) whose colon is followed by
    // no other quote up to the stop. When a string value follows that key's colon, nothing matches
    // and only line and column are given.
    const QRegularExpression lastKey(QStringLiteral("\"([^\"\\\\]{1,64})\"\\s*:[^\"]*$"));
    const QRegularExpressionMatch m = lastKey.match(QString::fromUtf8(before));
    if (m.hasMatch())
        text += QCoreApplication::translate("dvs::LimitsFile", ", at \"%1\"").arg(m.captured(1));
    return text;
}

} // namespace

QString defaultLimitsPath()
{
    // The user's generic configuration folder, then dvs/limits.json.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/dvs/limits.json");
}

bool parseLimits(const QByteArray &json, AlarmLimits *out, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = QCoreApplication::translate("dvs::LimitsFile", "not JSON: %1 (%2)")
                     .arg(parseError.errorString(), whereParsingStopped(json, parseError.offset));
        return false;
    }
    if (!document.isObject()) {
        *error = QCoreApplication::translate("dvs::LimitsFile", "not a JSON object with \"version\" and \"readings\"");
        return false;
    }
    // A JSON object holds one value per key, so a repeated key would go unnoticed in the parsed
    // document; the raw text is searched instead.
    if (const QString twice = duplicateJsonKey(json); !twice.isEmpty()) {
        *error = QCoreApplication::translate("dvs::LimitsFile", "%1: given twice").arg(twice);
        return false;
    }
    const QJsonObject root = document.object();
    // Any top-level key other than version and readings is refused.
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (it.key() != kVersion && it.key() != kReadingsKey) {
            *error = QCoreApplication::translate("dvs::LimitsFile", "%1: unknown key (known: version, readings)")
                         .arg(it.key());
            return false;
        }
    }
    const QJsonValue version = root.value(kVersion);
    if (version.isUndefined()) {
        *error = QCoreApplication::translate("dvs::LimitsFile", "version: missing (this program writes %1)")
                     .arg(kLimitsFileVersion);
        return false;
    }
    // The version must be a number equal to kLimitsFileVersion; a string such as "1" is refused
    // and described as the string.
    if (!version.isDouble() || version.toDouble() != kLimitsFileVersion) {
        *error = QCoreApplication::translate("dvs::LimitsFile", "version: this program reads version %1, not %2")
                     .arg(kLimitsFileVersion)
                     .arg(version.isDouble() ? QString::number(version.toDouble()) : typeName(version));
        return false;
    }
    // Value-initialised, every reading is unlimited, so a reading not listed, or no readings key
    // at all, means no limits on it.
    AlarmLimits limits {};
    const QJsonValue readings = root.value(kReadingsKey);
    // Readings may be missing: an undefined value turns into an empty object and the loop below
    // does nothing.
    if (!readings.isUndefined() && !readings.isObject()) {
        *error =
            QCoreApplication::translate("dvs::LimitsFile", "readings: an object keyed by reading is needed, not %1")
                .arg(typeName(readings));
        return false;
    }
    const QJsonObject byKey = readings.toObject();
    for (auto it = byKey.begin(); it != byKey.end(); ++it) {
        const QString where = kReadingsKey + QLatin1Char('.') + it.key();
        const ReadingInfo *info = readingByKey(it.key());
        if (!info) {
            *error = QCoreApplication::translate(
                "dvs::LimitsFile", "%1: unknown reading (the keys are those of dvs-ctl status --json)")
                         .arg(where);
            return false;
        }
        // Each reading's limits go into the slot of its field; the first failure returns with
        // `out` untouched.
        if (!readReading(it.value(), info->field, where, &limits[size_t(info->field)], error))
            return false;
    }
    *out = limits;
    return true;
}

QByteArray limitsToJson(const AlarmLimits &limits)
{
    QJsonObject readings;
    for (const ReadingInfo &info : kReadings) {
        const ReadingLimits &l = limits[size_t(info.field)];
        // Settings of a reading without any threshold are not written at all.
        if (!l.isLimited())
            continue;
        QJsonObject object;
        for (int i = 0; i < 4; ++i) {
            if (l.*kLimitMembers[i])
                object.insert(QLatin1String(kLimitNames[i]), *(l.*kLimitMembers[i]));
        }
        // The amounts and latch are written even at their defaults, for every reading that has a
        // threshold.
        for (const Amount &a : kAmounts)
            object.insert(QLatin1String(a.name), l.*a.member);
        object.insert(QLatin1String(kLatch), l.latch);
        readings.insert(QLatin1String(info.key), object);
    }
    const QJsonObject root {{kVersion, kLimitsFileVersion}, {kReadingsKey, readings}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool readLimitsFile(const QString &path, bool mustExist, AlarmLimits *out, QString *error)
{
    // With mustExist false, a missing file is no limits and success; with it true, the read below
    // reports the missing file.
    if (!mustExist && !QFileInfo::exists(path)) {
        *out = AlarmLimits {};
        return true;
    }
    QByteArray text;
    QString problem;
    if (!readRegularFile(path, kMaxLimitsFileBytes, &text, &problem)) {
        *error = QCoreApplication::translate("dvs::LimitsFile", "%1: cannot read: %2").arg(path, problem);
        return false;
    }
    if (!parseLimits(text, out, &problem)) {
        *error = QStringLiteral("%1: %2").arg(path, problem);
        return false;
    }
    return true;
}

bool writeLimitsFile(const QString &path, const AlarmLimits &limits, QString *error, QString *reason)
{
    QString systemReason;
    // Formats "path: what: reason" from the reason collected so far, and hands the system's reason
    // alone to the caller when asked for.
    const auto fail = [&](const QString &what) {
        *error = QStringLiteral("%1: %2: %3").arg(path, what, systemReason);
        if (reason)
            *reason = systemReason;
        return false;
    };
    // Every reading is checked before any folder or file is touched, so a set that makes no sense
    // leaves the file as it was; the reading's key stands as `where`.
    for (const ReadingInfo &info : kReadings) {
        const QString problem = limitsProblem(limits[size_t(info.field)], info.field, QLatin1String(info.key));
        if (!problem.isEmpty()) {
            *error = problem;
            return false;
        }
    }
    const QString folder = QFileInfo(path).absolutePath();
    // The folder is created first; QSaveFile cannot save into a folder that does not exist.
    if (!makeFolder(folder, &systemReason))
        return fail(QCoreApplication::translate("dvs::LimitsFile", "cannot create the folder %1").arg(folder));
    QSaveFile file(path);
    const QByteArray json = limitsToJson(limits);
    // QSaveFile's buffer meets a full medium only when flushed, and Qt 5's
    // commit() does not look at that error: it would put a cut file in
    // place. The flush is checked here, and a failed one cancels the save.
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.flush()) {
        // The reason is taken before the save is cancelled.
        systemReason = file.errorString();
        file.cancelWriting();
        return fail(QCoreApplication::translate("dvs::LimitsFile", "cannot save"));
    }
    // commit puts the written file in place of the old one; when it fails the old file is left as
    // it was.
    if (!file.commit()) {
        systemReason = file.errorString();
        return fail(QCoreApplication::translate("dvs::LimitsFile", "cannot save"));
    }
    return true;
}

} // namespace dvs
