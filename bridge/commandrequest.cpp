/*
 * Parses a remote command from its topic's last word and a JSON payload into a CommandRequest, and
 * refuses anything malformed with a reason for the requester. The payload must be a single object
 * with no repeated key. Each command accepts only its own fields, checks their types and ranges,
 * and fills only the members it uses after setting `kind`. describe() turns a filled request back
 * into a short line of text.
 */
#include "bridge/commandrequest.h"

#include "alarms/alarmengine.h"
#include "alarms/alarmtypes.h"
#include "console/jsonkeys.h"
#include "device/devicenames.h"
#include "presets/preset.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cmath>

namespace dvs {

QString CommandRequest::describe() const
{
    switch (kind) {
    case Set:
        // E.g. device laser with 120 mA reads "set laser 120".
        return QStringLiteral("set %1 %2").arg(deviceName(device)).arg(milliamps);
    case Pump:
        return QStringLiteral("pump %1 %2").arg(deviceName(device), on ? QStringLiteral("on") : QStringLiteral("off"));
    case Acknowledge:
    case Shelve:
    case Reset: {
        // kAllAlarms is written as "all"; otherwise the alarm's key, as readAlarm accepts it.
        const QString which = alarm == kAllAlarms ? QStringLiteral("all") : QString::fromLatin1(alarmKey(alarm));
        if (kind == Shelve)
            return QStringLiteral("shelve %1 %2 s").arg(which).arg(shelveSeconds);
        return QStringLiteral("%1 %2").arg(
            kind == Acknowledge ? QStringLiteral("ack") : QStringLiteral("reset"), which);
    }
    case Apply:
        return QStringLiteral("apply %1").arg(preset);
    case Stop:
        return QStringLiteral("stop");
    case Query:
        // Query leaves the switch and takes the return below.
        break;
    }
    return QStringLiteral("query");
}

namespace {

// Any key outside `keys` refuses the whole command, naming that key. An empty set allows only an
// empty object.
bool onlyKeys(const QJsonObject &o, const QSet<QString> &keys, QString *reason)
{
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (!keys.contains(it.key())) {
            *reason = QStringLiteral("unknown field \"%1\"").arg(it.key());
            return false;
        }
    }
    return true;
}

bool readDevice(const QJsonObject &o, Device *device, QString *reason)
{
    // A missing field gives an undefined value, which fails isString and takes the same refusal.
    const QJsonValue v = o.value(QLatin1String("device"));
    if (!v.isString() || !deviceFromName(v.toString(), device)) {
        *reason = QStringLiteral("\"device\" must be laser, probe, pulse or raman");
        return false;
    }
    return true;
}

bool readAlarm(const QJsonObject &o, int *alarm, QString *reason)
{
    // A missing or non-string field reads as an empty string. The isEmpty test below keeps that
    // from matching any alarm.
    const QString key = o.value(QLatin1String("alarm")).toString();
    if (key == QLatin1String("all")) {
        *alarm = CommandRequest::kAllAlarms;
        return true;
    }
    for (int a = 0; a < kAlarmCount; ++a) {
        if (!key.isEmpty() && key == QLatin1String(alarmKey(a))) {
            *alarm = a;
            return true;
        }
    }
    *reason = QStringLiteral("\"alarm\" must be a reading's key, no_data or all");
    return false;
}

// The preset file's rule for a name, and no control character: the rule's
// pattern ends in "$", which also matches before a final line feed.
bool isPresetName(const QString &name, QString *reason)
{
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control) {
            *reason = QStringLiteral("\"preset\" must be a preset's name: no control characters");
            return false;
        }
    }
    // The control characters are refused first, since the name rule alone would let a trailing
    // line feed through.
    QString why;
    if (!isValidPresetName(name, &why)) {
        *reason = QStringLiteral("\"preset\": %1").arg(why);
        return false;
    }
    return true;
}

} // namespace

bool parseCommandRequest(const QString &name, const QByteArray &payload, CommandRequest *out, QString *reason)
{
    QJsonObject o;
    // A blank or whitespace-only payload counts as an empty object. Query and stop then succeed,
    // and the others fail on their missing fields.
    if (!payload.trimmed().isEmpty()) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(payload, &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject()) {
            *reason = QStringLiteral("the payload is not a JSON object");
            return false;
        }
        o = doc.object();
        // Checked on the raw bytes: the parsed object keeps only one value per key, so a repeat
        // cannot be seen in `o`.
        if (const QString twice = duplicateJsonKey(payload); !twice.isEmpty()) {
            *reason = QStringLiteral("the field \"%1\" is given twice").arg(twice);
            return false;
        }
    }
    if (name == QLatin1String("query")) {
        // `kind` is set before validation, so on refusal `out` still records which command was
        // refused.
        out->kind = CommandRequest::Query;
        return onlyKeys(o, {}, reason);
    }
    if (name == QLatin1String("pump")) {
        out->kind = CommandRequest::Pump;
        if (!onlyKeys(o, {QStringLiteral("device"), QStringLiteral("on")}, reason) ||
            !readDevice(o, &out->device, reason))
            return false;
        const QJsonValue on = o.value(QLatin1String("on"));
        if (!on.isBool()) {
            *reason = QStringLiteral("\"on\" must be true or false");
            return false;
        }
        out->on = on.toBool();
        return true;
    }
    if (name == QLatin1String("set")) {
        out->kind = CommandRequest::Set;
        if (!onlyKeys(o, {QStringLiteral("device"), QStringLiteral("mA")}, reason) ||
            !readDevice(o, &out->device, reason))
            return false;
        const QJsonValue ma = o.value(QLatin1String("mA"));
        // The device is read first because the maximum depends on it. The floor test refuses 120.5
        // but accepts 120.0, which JSON gives as the same double as 120.
        const double v = ma.toDouble(-1);
        const quint16 max = setPointMaximum(out->device);
        if (!ma.isDouble() || v != std::floor(v) || v < 0 || v > max) {
            *reason = QStringLiteral("\"mA\" must be a whole number from 0 to %1 for the %2")
                          .arg(max)
                          .arg(deviceName(out->device));
            return false;
        }
        // The range test above keeps the cast within quint16.
        out->milliamps = quint16(v);
        return true;
    }
    if (name == QLatin1String("apply")) {
        out->kind = CommandRequest::Apply;
        if (!onlyKeys(o, {QStringLiteral("preset")}, reason))
            return false;
        const QJsonValue preset = o.value(QLatin1String("preset"));
        if (!preset.isString()) {
            *reason = QStringLiteral("\"preset\" must be a preset's name");
            return false;
        }
        if (!isPresetName(preset.toString(), reason))
            return false;
        out->preset = preset.toString();
        return true;
    }
    if (name == QLatin1String("stop")) {
        out->kind = CommandRequest::Stop;
        return onlyKeys(o, {}, reason);
    }
    if (name == QLatin1String("ack") || name == QLatin1String("reset")) {
        out->kind = name == QLatin1String("ack") ? CommandRequest::Acknowledge : CommandRequest::Reset;
        return onlyKeys(o, {QStringLiteral("alarm")}, reason) && readAlarm(o, &out->alarm, reason);
    }
    if (name == QLatin1String("shelve")) {
        out->kind = CommandRequest::Shelve;
        if (!onlyKeys(o, {QStringLiteral("alarm"), QStringLiteral("seconds")}, reason) ||
            !readAlarm(o, &out->alarm, reason))
            return false;
        const QJsonValue s = o.value(QLatin1String("seconds"));
        const double v = s.toDouble(-1);
        // The maximum is whole seconds, integer division truncating any remainder of kMaxShelveMs.
        const qint64 max = AlarmEngine::kMaxShelveMs / 1000;
        if (!s.isDouble() || v != std::floor(v) || v < 1 || v > max) {
            *reason = QStringLiteral("\"seconds\" must be a whole number from 1 to %1").arg(max);
            return false;
        }
        out->shelveSeconds = qint64(v);
        return true;
    }
    *reason = QStringLiteral("unknown command \"%1\" (set, pump, query, apply, stop, ack, shelve or reset)").arg(name);
    return false;
}

} // namespace dvs
