/*
 * Builds what dvs-ctl reports about alarms. checkReadings judges each limited reading across all
 * samples, keeping only the level every sample reaches. It then builds a plugin status line whose
 * performance data describe the last sample. humanTransition and jsonTransition render single
 * alarm transitions for watch.
 */
#include "ctl/alarmreport.h"

#include "alarms/alarmjson.h"

#include "device/isotime.h"
#include "device/readingtable.h"

#include <QJsonDocument>

namespace ctl {

namespace {

// Indexed by verdict.status, so the order must match PluginStatus 0 to 3.
const char *const kStatusNames[] = {"OK", "WARNING", "CRITICAL", "UNKNOWN"};

bool isHigh(dvs::AlarmLevel level) { return level == dvs::AlarmLevel::Hi || level == dvs::AlarmLevel::HiHi; }

// A plugin's range alerts outside start:end (inclusive inside), which is the
// strict crossing of the limits; "~" is minus infinity.
QString range(const std::optional<double> &low, const std::optional<double> &high)
{
    // Examples: low 10 and high 60 give "10:60"; high 60 alone gives "~:60"; low 10 alone gives
    // "10:"; neither gives an empty range.
    if (!low && !high)
        return {};
    if (!low)
        return QStringLiteral("~:") + dvs::plainNumber(*high);
    if (!high)
        return dvs::plainNumber(*low) + QLatin1Char(':');
    return dvs::plainNumber(*low) + QLatin1Char(':') + dvs::plainNumber(*high);
}

// The unit at the end of the key ("C", "mA", "dBm"), as monitoring systems spell them.
QString perfUnit(const dvs::ReadingInfo &info)
{
    // Example: a key ending in "_mA" gives "mA". A key without '_' gives the whole key, since
    // lastIndexOf returns -1 and mid(0) is all of it.
    const QString key = QLatin1String(info.key);
    return key.mid(key.lastIndexOf(QLatin1Char('_')) + 1);
}

QString beyondText(const dvs::ReadingInfo &info, double value, dvs::AlarmLevel level, double limit)
{
    // The parts are: key, value at the reading's precision, unit, > for a high level or < for a
    // low one, level name, limit.
    return QStringLiteral("%1 %2 %3 %4 %5 %6")
        .arg(QLatin1String(info.key), dvs::fixedNumber(info, value), QString::fromUtf8(info.unit),
            isHigh(level) ? QStringLiteral(">") : QStringLiteral("<"), QLatin1String(dvs::levelName(level)),
            dvs::plainNumber(limit));
}

dvs::AlarmLevel weaker(dvs::AlarmLevel a, dvs::AlarmLevel b)
{
    // The level two samples share. It is none when either sample is within the limits, or when one
    // is high and the other low. Otherwise it is the one of lower severity, or the first when both
    // are equal.
    if (a == dvs::AlarmLevel::None || b == dvs::AlarmLevel::None || isHigh(a) != isHigh(b))
        return dvs::AlarmLevel::None;
    return dvs::severity(a) <= dvs::severity(b) ? a : b;
}

} // namespace

CheckVerdict checkReadings(const QVector<dvs::StatusSample> &samples, const dvs::AlarmLimits &limits)
{
    if (samples.isEmpty())
        return checkUnknown(QStringLiteral("no status frame"));
    const dvs::StatusSample &last = samples.last();
    QStringList critical, warning;
    int limited = 0;
    for (const dvs::ReadingInfo &info : dvs::kReadings) {
        const dvs::ReadingLimits &l = limits[size_t(info.field)];
        if (!l.isLimited())
            continue;
        ++limited;
        // Starts from the first sample and narrows with each sample (so the first is compared with
        // itself). A single sample within the limits clears the reading.
        dvs::AlarmLevel level = dvs::levelBeyond(l, samples.first().values[size_t(info.field)]);
        for (const dvs::StatusSample &s : samples)
            level = weaker(level, dvs::levelBeyond(l, s.values[size_t(info.field)]));
        if (level == dvs::AlarmLevel::None)
            continue;
        // The value shown is the last sample's, but the limit is the one for the level that every
        // sample reached.
        const QString text = beyondText(info, last.values[size_t(info.field)], level, dvs::limitValue(l, level));
        (dvs::severity(level) == dvs::AlarmSeverity::Alarm ? critical : warning).append(text);
    }
    CheckVerdict verdict;
    QString summary;
    // Critical readings come first in the summary, then warnings, each in kReadings order. With
    // neither, the status stays OK.
    if (!critical.isEmpty()) {
        verdict.status = kPluginCritical;
        summary = (critical + warning).join(QStringLiteral(", "));
    } else if (!warning.isEmpty()) {
        verdict.status = kPluginWarning;
        summary = warning.join(QStringLiteral(", "));
    } else if (limited == 0) {
        summary = QStringLiteral("no limits set");
    } else {
        // The second count is kStatusFieldCount, every status field whether it is limited or not.
        summary = QStringLiteral("%1 of %2 readings limited, all within").arg(limited).arg(dvs::kStatusFieldCount);
    }
    verdict.line = QStringLiteral("DVS %1 - %2 | %3\n")
                       .arg(QLatin1String(kStatusNames[verdict.status]), summary, performanceData(last, limits));
    return verdict;
}

QString performanceData(const dvs::StatusSample &sample, const dvs::AlarmLimits &limits)
{
    QStringList items;
    for (const dvs::ReadingInfo &info : dvs::kReadings) {
        const dvs::ReadingLimits &l = limits[size_t(info.field)];
        QString item = QStringLiteral("%1=%2%3;%4;%5")
                           .arg(QLatin1String(info.key), dvs::fixedNumber(info, sample.values[size_t(info.field)]),
                               perfUnit(info), range(l.lo, l.hi), range(l.lolo, l.hihi));
        // Trailing separators of unset ranges are dropped: "key=5mA;;" becomes "key=5mA". An unset
        // warn range before a set crit range stays, as in "key=5mA;;0:80".
        while (item.endsWith(QLatin1Char(';')))
            item.chop(1);
        items.append(item);
    }
    return items.join(QLatin1Char(' '));
}

CheckVerdict checkUnknown(const QString &reason)
{
    return {kPluginUnknown, QStringLiteral("DVS UNKNOWN - %1\n").arg(reason)};
}

QString humanTransition(const dvs::AlarmTransition &t)
{
    QString text = QStringLiteral("%1 alarm %2 %3")
                       .arg(dvs::isoTime(t.time, dvs::IsoZone::Utc), QLatin1String(dvs::alarmKey(t.alarm)),
                           QLatin1String(dvs::eventName(t.event)));
    // The value against the limit is added only for a reading index with a level. section(' ', 1)
    // drops the key that beyondText begins with, since the line already names the alarm.
    if (t.alarm >= 0 && t.alarm < dvs::kStatusFieldCount && t.level != dvs::AlarmLevel::None) {
        const dvs::ReadingInfo &info = dvs::kReadings[t.alarm];
        text += QLatin1Char(' ') + beyondText(info, t.value, t.level, t.limit).section(QLatin1Char(' '), 1);
    }
    // A negative alarm index gets no state in brackets.
    if (t.alarm >= 0)
        text += QStringLiteral(" (%1)").arg(QLatin1String(dvs::stateName(t.state)));
    return text + QLatin1Char('\n');
}

QString jsonTransition(const dvs::AlarmTransition &t)
{
    // Compact JSON keeps each transition on a single line.
    return QString::fromUtf8(QJsonDocument(dvs::transitionJson(t)).toJson(QJsonDocument::Compact)) + QLatin1Char('\n');
}

} // namespace ctl
