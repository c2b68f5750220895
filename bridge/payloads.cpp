/*
 * Builds the bridge's JSON messages: the meta description, set-point snapshots, command replies,
 * and a preset run's progress and final report. Each builder fills a QJsonObject and turns it into
 * bytes through compact, so every payload is one line of JSON. setPointsObject is shared with
 * replyPayload, so a reply's set-points have the same layout as the setpoints topic. A reply's
 * status section is taken from a one-frame ReadingsWindow payload, so its values are formatted
 * exactly as in the readings message.
 */
#include "bridge/payloads.h"

#include "alarms/alarmtypes.h"
#include "bridge/readingswindow.h"
#include "device/devicenames.h"
#include "device/isotime.h"
#include "device/readingtable.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace dvs {

// The compact form has no whitespace or newlines, so each message is a single line.
QByteArray compact(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

QByteArray metaPayload(const QString &version, int rateMs, int intervalMs, bool commands, const QStringList &presets)
{
    // One entry per row of kReadings, in table order; caption and unit are decoded as UTF-8
    // because they may hold non-ASCII text, while key and englishCaption are read as Latin-1.
    QJsonArray readings;
    for (const ReadingInfo &info : kReadings) {
        readings.append(QJsonObject {
            {QStringLiteral("key"), QLatin1String(info.key)},
            {QStringLiteral("caption"), QString::fromUtf8(info.caption)},
            {QStringLiteral("englishCaption"), QLatin1String(info.englishCaption)},
            {QStringLiteral("unit"), QString::fromUtf8(info.unit)},
            {QStringLiteral("decimals"), info.decimals},
        });
    }
    QJsonObject maxima;
    // Keyed by device name, one entry per device index from 0 to kDeviceCount - 1.
    for (int d = 0; d < kDeviceCount; ++d)
        maxima.insert(deviceName(Device(d)), setPointMaximum(Device(d)));
    // A zero rate or interval is written as a word ("full", "listen") instead of a number; any
    // other value goes from milliseconds to seconds, e.g. rateMs 500 gives 0.5.
    return compact({
        {QStringLiteral("version"), version},
        {QStringLiteral("readings"), readings},
        {QStringLiteral("setPointMaxima"), maxima},
        {QStringLiteral("rate"), rateMs == 0 ? QJsonValue(QStringLiteral("full")) : QJsonValue(rateMs / 1000.0)},
        {QStringLiteral("interval"),
            intervalMs == 0 ? QJsonValue(QStringLiteral("listen")) : QJsonValue(intervalMs / 1000.0)},
        {QStringLiteral("commands"), commands},
        {QStringLiteral("presets"), QJsonArray::fromStringList(presets)},
    });
}

QJsonObject setPointsObject(const ParameterSample &sample)
{
    // The time is the sample's received time in UTC; each device's set point follows under its
    // name, indexed the same way as Device.
    QJsonObject o {{QStringLiteral("time"), isoTime(sample.received, IsoZone::Utc)}};
    for (int d = 0; d < kDeviceCount; ++d)
        o.insert(deviceName(Device(d)), sample.setPoints[d]);
    return o;
}

QByteArray setPointsPayload(const ParameterSample &sample) { return compact(setPointsObject(sample)); }

QByteArray replyPayload(
    const QString &result, const QString &command, const QString &reason, const CommandResult *details)
{
    QJsonObject o {{QStringLiteral("result"), result}, {QStringLiteral("command"), command}};
    // An empty reason leaves the key out entirely rather than writing an empty string.
    if (!reason.isEmpty())
        o.insert(QStringLiteral("reason"), reason);
    // details may be null, and each part is added only when its own flag is set.
    if (details && details->hasSetPoints)
        o.insert(QStringLiteral("setpoints"), setPointsObject(details->setPoints));
    if (details && details->hasStatus) {
        // The status goes through a one-frame ReadingsWindow and is parsed back, so its numbers
        // take the readings message's shortest decimal form; sequence 0 and no range, since only
        // time and values are kept.
        ReadingsWindow w;
        w.add(details->status);
        const QJsonObject s = QJsonDocument::fromJson(w.payload(0, false)).object();
        o.insert(QStringLiteral("status"),
            QJsonObject {{QStringLiteral("time"), s.value(QLatin1String("time"))},
                {QStringLiteral("values"), s.value(QLatin1String("values"))}});
    }
    return compact(o);
}

QByteArray presetProgressPayload(
    const QString &command, const QString &action, int step, int steps, const PresetProgress *state)
{
    // step arrives zero-based and is written from 1, e.g. step 0 of 3 gives "step":1,"steps":3.
    QJsonObject o {{QStringLiteral("result"), QStringLiteral("progress")}, {QStringLiteral("command"), command},
        {QStringLiteral("step"), step + 1}, {QStringLiteral("steps"), steps}, {QStringLiteral("action"), action}};
    // With no state (a step just starting) only the common fields are sent.
    if (!state)
        return compact(o);
    const PresetProgress &progress = *state;
    switch (progress.kind) {
    case PresetStep::Kind::SetPoint:
        o.insert(QStringLiteral("device"), deviceName(progress.device));
        o.insert(QStringLiteral("mA"), progress.readBack);
        o.insert(QStringLiteral("target"), progress.target);
        break;
    case PresetStep::Kind::Pump:
        o.insert(QStringLiteral("device"), deviceName(progress.device));
        o.insert(QStringLiteral("on"), progress.on);
        break;
    case PresetStep::Kind::WaitUntil:
        // A NaN reading means no value yet, so the key is omitted; WaitUntil then falls through to
        // report its elapsed time like a plain Wait.
        if (!qIsNaN(progress.reading))
            o.insert(QStringLiteral("value"), progress.reading);
        Q_FALLTHROUGH();
    case PresetStep::Kind::Wait:
        // Milliseconds to seconds, e.g. 2500 gives 2.5.
        o.insert(QStringLiteral("elapsed"), progress.elapsedMs / 1000.0);
        break;
    }
    return compact(o);
}

QByteArray presetReportPayload(
    const QString &result, const QString &command, const QString &reason, const PresetReport &report)
{
    QJsonObject o {{QStringLiteral("result"), result}, {QStringLiteral("command"), command},
        {QStringLiteral("outcome"), QLatin1String(outcomeName(report.outcome))},
        {QStringLiteral("steps"), report.stepCount}, {QStringLiteral("stepsDone"), report.stepsDone}};
    if (!reason.isEmpty())
        o.insert(QStringLiteral("reason"), reason);
    // Written only for an unfinished run with a valid step index, counted from 1 as in the
    // progress messages.
    if (!report.done() && report.step >= 0)
        o.insert(QStringLiteral("failedStep"), report.step + 1);
    QJsonObject readBack, pumps;
    // Each device's read-back and pump state is optional, and unset ones are skipped, so both
    // objects can be empty but are always present.
    for (int d = 0; d < kDeviceCount; ++d) {
        if (report.readBack[d])
            readBack.insert(deviceName(Device(d)), *report.readBack[d]);
        if (report.pumps[d])
            pumps.insert(deviceName(Device(d)), *report.pumps[d]);
    }
    o.insert(QStringLiteral("readBack"), readBack);
    o.insert(QStringLiteral("pumps"), pumps);
    // The alarm key is added only for an Alarm outcome whose index lies inside the alarm table, so
    // alarmKey never receives an index outside 0 to kAlarmCount - 1.
    if (report.outcome == PresetReport::Outcome::Alarm && report.alarm >= 0 && report.alarm < kAlarmCount)
        o.insert(QStringLiteral("alarm"), QLatin1String(alarmKey(report.alarm)));
    return compact(o);
}

} // namespace dvs
