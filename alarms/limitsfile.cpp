#include "alarms/limitsfile.h"

#include "console/jsonkeys.h"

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

#include "device/readingtable.h"

namespace dvs {

namespace {

const QString kVersion = QStringLiteral("version");
const QString kReadingsKey = QStringLiteral("readings");
const char *const kLimitNames[] = {"lolo", "lo", "hi", "hihi"};

std::optional<double> ReadingLimits::*const kLimitMembers[] = {
    &ReadingLimits::lolo, &ReadingLimits::lo, &ReadingLimits::hi, &ReadingLimits::hihi};

struct Amount {
    const char *name;
    double ReadingLimits::*member;
};
const Amount kAmounts[] = {{"deadband", &ReadingLimits::deadband}, {"on_delay_s", &ReadingLimits::onDelaySeconds},
    {"off_delay_s", &ReadingLimits::offDelaySeconds}};
const char kLatch[] = "latch";

QString typeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("true or false");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("the string \"%1\"").arg(value.toString().left(20));
    case QJsonValue::Array:
        return QStringLiteral("a list");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("nothing");
}

bool readNumber(const QJsonValue &value, const QString &field, double *out, QString *error)
{
    if (!value.isDouble()) {
        *error = QStringLiteral("%1: a number is needed, not %2").arg(field, typeName(value));
        return false;
    }
    if (!std::isfinite(value.toDouble())) {
        *error = QStringLiteral("%1: must be a finite number").arg(field);
        return false;
    }
    *out = value.toDouble();
    return true;
}

const ReadingInfo *readingByKey(const QString &key)
{
    for (const ReadingInfo &info : kReadings) {
        if (key == QLatin1String(info.key))
            return &info;
    }
    return nullptr;
}

bool readReading(const QJsonValue &value, const QString &where, ReadingLimits *out, QString *error)
{
    if (!value.isObject()) {
        *error = QStringLiteral("%1: an object of limits is needed, not %2").arg(where, typeName(value));
        return false;
    }
    const QJsonObject object = value.toObject();
    ReadingLimits limits;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString field = where + QLatin1Char('.') + it.key();
        bool known = false;
        for (int i = 0; i < 4; ++i) {
            if (it.key() != QLatin1String(kLimitNames[i]))
                continue;
            known = true;
            if (it.value().isNull())
                break; // no such limit, said outright
            double number = 0;
            if (!readNumber(it.value(), field, &number, error))
                return false;
            limits.*kLimitMembers[i] = number;
        }
        for (const Amount &a : kAmounts) {
            if (it.key() != QLatin1String(a.name))
                continue;
            known = true;
            if (!readNumber(it.value(), field, &(limits.*a.member), error))
                return false;
        }
        if (it.key() == QLatin1String(kLatch)) {
            known = true;
            if (!it.value().isBool()) {
                *error = QStringLiteral("%1: true or false is needed, not %2").arg(field, typeName(it.value()));
                return false;
            }
            limits.latch = it.value().toBool();
        }
        if (!known) {
            *error = QStringLiteral("%1: unknown key (known: lolo, lo, hi, hihi, deadband, on_delay_s, "
                                    "off_delay_s, latch)")
                         .arg(field);
            return false;
        }
    }
    const QString problem = limitsProblem(limits, where);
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
    QString text = QStringLiteral("line %1, column %2").arg(line).arg(column);
    const QRegularExpression lastKey(QStringLiteral("\"([^\"\\\\]{1,64})\"\\s*:[^\"]*$"));
    const QRegularExpressionMatch m = lastKey.match(QString::fromUtf8(before));
    if (m.hasMatch())
        text += QStringLiteral(", at \"%1\"").arg(m.captured(1));
    return text;
}

} // namespace

QString defaultLimitsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/dvs/limits.json");
}

bool parseLimits(const QByteArray &json, AlarmLimits *out, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("not JSON: %1 (%2)")
                     .arg(parseError.errorString(), whereParsingStopped(json, parseError.offset));
        return false;
    }
    if (!document.isObject()) {
        *error = QStringLiteral("not a JSON object with \"version\" and \"readings\"");
        return false;
    }
    if (const QString twice = duplicateJsonKey(json); !twice.isEmpty()) {
        *error = QStringLiteral("%1: given twice").arg(twice);
        return false;
    }
    const QJsonObject root = document.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (it.key() != kVersion && it.key() != kReadingsKey) {
            *error = QStringLiteral("%1: unknown key (known: version, readings)").arg(it.key());
            return false;
        }
    }
    const QJsonValue version = root.value(kVersion);
    if (version.isUndefined()) {
        *error = QStringLiteral("version: missing (this program writes %1)").arg(kLimitsFileVersion);
        return false;
    }
    if (!version.isDouble() || version.toDouble() != kLimitsFileVersion) {
        *error = QStringLiteral("version: this program reads version %1, not %2")
                     .arg(kLimitsFileVersion)
                     .arg(version.isDouble() ? QString::number(version.toDouble()) : typeName(version));
        return false;
    }
    AlarmLimits limits {};
    const QJsonValue readings = root.value(kReadingsKey);
    if (!readings.isUndefined() && !readings.isObject()) {
        *error = QStringLiteral("readings: an object keyed by reading is needed, not %1").arg(typeName(readings));
        return false;
    }
    const QJsonObject byKey = readings.toObject();
    for (auto it = byKey.begin(); it != byKey.end(); ++it) {
        const QString where = kReadingsKey + QLatin1Char('.') + it.key();
        const ReadingInfo *info = readingByKey(it.key());
        if (!info) {
            *error = QStringLiteral("%1: unknown reading (the keys are those of dvs-ctl status --json)").arg(where);
            return false;
        }
        if (!readReading(it.value(), where, &limits[size_t(info->field)], error))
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
        if (!l.isLimited())
            continue;
        QJsonObject object;
        for (int i = 0; i < 4; ++i) {
            if (l.*kLimitMembers[i])
                object.insert(QLatin1String(kLimitNames[i]), *(l.*kLimitMembers[i]));
        }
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
    QFile file(path);
    if (!mustExist && !file.exists()) {
        *out = AlarmLimits {};
        return true;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: cannot read: %2").arg(path, file.errorString());
        return false;
    }
    QString problem;
    if (!parseLimits(file.readAll(), out, &problem)) {
        *error = QStringLiteral("%1: %2").arg(path, problem);
        return false;
    }
    return true;
}

bool writeLimitsFile(const QString &path, const AlarmLimits &limits, QString *error)
{
    for (const ReadingInfo &info : kReadings) {
        const QString problem = limitsProblem(limits[size_t(info.field)], QLatin1String(info.key));
        if (!problem.isEmpty()) {
            *error = problem;
            return false;
        }
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("%1: cannot create the folder").arg(folder);
        return false;
    }
    QSaveFile file(path);
    const QByteArray json = limitsToJson(limits);
    // QSaveFile's buffer meets a full medium only when flushed, and Qt 5's
    // commit() does not look at that error: it would put a cut file in
    // place. The flush is checked here, and a failed one cancels the save.
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.flush()) {
        *error = QStringLiteral("%1: cannot save: %2").arg(path, file.errorString());
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *error = QStringLiteral("%1: cannot save: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace dvs
