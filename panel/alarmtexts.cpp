/*
 * Turns alarm levels, states, limits, values and times into the operator's strings, translated in
 * the dvs::Alarms context.
 */
#include "panel/alarmtexts.h"

#include <QCoreApplication>

#include <cmath>

#include "device/readingtable.h"

namespace dvs {

namespace {

// Alarm numbers within the status fields take their reading's unit. Any other number, including a
// negative one, is given seconds.
QString unitOf(int alarm)
{
    if (alarm >= 0 && alarm < dvs::kStatusFieldCount)
        return dvs::readingUnit(dvs::kReadings[alarm]);
    return QStringLiteral("s");
}

} // namespace

QString levelText(dvs::AlarmLevel level)
{
    // None falls through to the empty string. With no default case, a compiler's switch warning
    // flags any enumerator left out.
    switch (level) {
    case dvs::AlarmLevel::None:
        break;
    case dvs::AlarmLevel::LoLo:
        return QCoreApplication::translate("dvs::Alarms", "低低限");
    case dvs::AlarmLevel::Lo:
        return QCoreApplication::translate("dvs::Alarms", "低限");
    case dvs::AlarmLevel::Hi:
        return QCoreApplication::translate("dvs::Alarms", "高限");
    case dvs::AlarmLevel::HiHi:
        return QCoreApplication::translate("dvs::Alarms", "高高限");
    case dvs::AlarmLevel::NoData:
        return QCoreApplication::translate("dvs::Alarms", "无数据");
    }
    return QString();
}

QString chatteringText() { return QCoreApplication::translate("dvs::Alarms", "振荡"); }

QString stateText(dvs::AlarmState state)
{
    switch (state) {
    case dvs::AlarmState::Normal:
        break;
    case dvs::AlarmState::ActiveUnacknowledged:
        return QCoreApplication::translate("dvs::Alarms", "报警未确认");
    case dvs::AlarmState::ActiveAcknowledged:
        return QCoreApplication::translate("dvs::Alarms", "报警已确认");
    case dvs::AlarmState::ReturnedUnacknowledged:
        return QCoreApplication::translate("dvs::Alarms", "已恢复未确认");
    case dvs::AlarmState::LatchedUnacknowledged:
        return QCoreApplication::translate("dvs::Alarms", "锁存未确认");
    case dvs::AlarmState::LatchedAcknowledged:
        return QCoreApplication::translate("dvs::Alarms", "锁存待复位");
    case dvs::AlarmState::Shelved:
        return QCoreApplication::translate("dvs::Alarms", "已搁置");
    }
    // Normal, and any value outside the listed enumerators, ends here as "正常".
    return QCoreApplication::translate("dvs::Alarms", "正常");
}

QString limitText(int alarm, dvs::AlarmLevel level, double limit)
{
    if (level == dvs::AlarmLevel::None)
        return QString();
    // Without a numeric limit only the level word is shown, e.g. "高限".
    if (std::isnan(limit))
        return levelText(level);
    return QStringLiteral("%1 %2 %3").arg(levelText(level), dvs::displayNumber(limit), unitOf(alarm));
}

QString valueText(int alarm, double value)
{
    if (std::isnan(value))
        return QString();
    // Readings use their own decimals through fixedNumber; other alarms get one decimal, e.g. 3.04
    // becomes "3.0 s".
    const QString number = alarm >= 0 && alarm < dvs::kStatusFieldCount ? dvs::fixedNumber(dvs::kReadings[alarm], value)
                                                                        : QString::number(value, 'f', 1);
    return QStringLiteral("%1 %2").arg(number, unitOf(alarm));
}

QString timeText(const QDateTime &time)
{
    // The time is converted to local time first, so the operator sees it in the machine's zone.
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

} // namespace dvs
