/*
 * Builds JSON objects from one alarm transition or from the engine's status of every alarm, with
 * UTC times and the ASCII names of alarmtypes. A member is added only when it has something to
 * say: NaN marks a limit or value that does not exist, an empty `by` a local change.
 * activeAlarmsJson walks the alarm indexes from 0 up to kAlarmCount, so the readings come first
 * and the no-data alarm last.
 */
#include "alarms/alarmjson.h"

#include <QJsonArray>

#include <cmath>

#include "device/isotime.h"
#include "device/readingtable.h"

namespace dvs {

namespace {

// None has no name of its own and falls through to the empty string.
const char *severityName(AlarmSeverity severity)
{
    switch (severity) {
    case AlarmSeverity::Warning:
        return "warning";
    case AlarmSeverity::Alarm:
        return "alarm";
    case AlarmSeverity::None:
        break;
    }
    return "";
}

// A reading's value with the decimals the module gives it (25.1, not
// 25.100000000000001); other values (seconds of silence) as they are.
double rounded(int alarm, double value)
{
    // Only indexes below kStatusFieldCount have a row in kReadings; the no-data alarm (index
    // kStatusFieldCount) and any other index keep the raw double. A reading's value is formatted
    // with its decimals and parsed back, so 25.100000000000001 becomes 25.1.
    const bool reading = alarm >= 0 && alarm < kStatusFieldCount;
    return reading ? fixedNumber(kReadings[alarm], value).toDouble() : value;
}

} // namespace

QJsonObject transitionJson(const AlarmTransition &t)
{
    QJsonObject object {{QStringLiteral("time"), isoTime(t.time, IsoZone::Utc)},
        {QStringLiteral("alarm"), QLatin1String(alarmKey(t.alarm))},
        {QStringLiteral("event"), QLatin1String(eventName(t.event))},
        {QStringLiteral("level"), QLatin1String(levelName(t.level))},
        {QStringLiteral("state"), QLatin1String(stateName(t.state))}};
    // NaN stands for no limit, as limitValue returns for an unset level, so the key is left out
    // rather than written.
    if (!std::isnan(t.limit))
        object.insert(QStringLiteral("limit"), t.limit);
    if (!std::isnan(t.value))
        object.insert(QStringLiteral("value"), rounded(t.alarm, t.value));
    if (!t.by.isEmpty())
        object.insert(QStringLiteral("by"), t.by);
    // changes is only meaningful for the events that count changes within a minute.
    if (isChatterEvent(t.event))
        object.insert(QStringLiteral("changes"), t.changes);
    return object;
}

QJsonObject activeAlarmsJson(const AlarmEngine &engine, const QDateTime &now)
{
    QJsonArray alarms;
    for (int i = 0; i < kAlarmCount; ++i) {
        const AlarmStatus &s = engine.status(i);
        // A chattering alarm stays listed while it flips in and out of its limit.
        if (!isActive(s.state) && !s.chattering)
            continue;
        QJsonObject a {{QStringLiteral("alarm"), QLatin1String(alarmKey(i))},
            {QStringLiteral("level"), QLatin1String(levelName(s.level))},
            {QStringLiteral("severity"), QLatin1String(severityName(severity(s.level)))},
            {QStringLiteral("state"), QLatin1String(stateName(s.state))}};
        if (!std::isnan(s.limit))
            a.insert(QStringLiteral("limit"), s.limit);
        if (!std::isnan(s.valueAtRaising))
            a.insert(QStringLiteral("value"), rounded(i, s.valueAtRaising));
        if (s.raisedAt.isValid())
            a.insert(QStringLiteral("raised"), isoTime(s.raisedAt, IsoZone::Utc));
        if (s.chattering)
            a.insert(QStringLiteral("chattering"), true);
        alarms.append(a);
    }
    // The time of the snapshot sits beside the list, which may be empty.
    return {{QStringLiteral("time"), isoTime(now, IsoZone::Utc)}, {QStringLiteral("alarms"), alarms}};
}

} // namespace dvs
