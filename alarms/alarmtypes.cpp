/*
 * Gives the alarm model's enumerations their severity, their tests and their ASCII names, and maps
 * an alarm index to its reading's key and caption. The journal reader finds an enumeration value
 * by comparing a field with these same names, first match winning, so each name must be distinct
 * within its enumeration. Readings take indexes below kStatusFieldCount, the module's no-data
 * alarm the next one.
 */
#include "alarms/alarmtypes.h"

#include <QCoreApplication>

#include "device/readingtable.h"

namespace dvs {

AlarmSeverity severity(AlarmLevel level)
{
    // NoData, LoLo and HiHi are alarms; a value outside the enumeration also ends up as an alarm.
    switch (level) {
    case AlarmLevel::None:
        return AlarmSeverity::None;
    case AlarmLevel::Lo:
    case AlarmLevel::Hi:
        return AlarmSeverity::Warning;
    case AlarmLevel::LoLo:
    case AlarmLevel::HiHi:
    case AlarmLevel::NoData:
        break;
    }
    return AlarmSeverity::Alarm;
}

bool isActive(AlarmState state)
{
    // Latched alarms count as active though their condition has gone; returned and shelved ones do
    // not.
    return state == AlarmState::ActiveUnacknowledged || state == AlarmState::ActiveAcknowledged ||
        state == AlarmState::LatchedUnacknowledged || state == AlarmState::LatchedAcknowledged;
}

bool isUnacknowledged(AlarmState state)
{
    // A returned alarm is unacknowledged while no longer active.
    return state == AlarmState::ActiveUnacknowledged || state == AlarmState::ReturnedUnacknowledged ||
        state == AlarmState::LatchedUnacknowledged;
}

const char *levelName(AlarmLevel level)
{
    // None falls through to the empty string, so an empty level field in a journal row reads back
    // as None.
    switch (level) {
    case AlarmLevel::None:
        break;
    case AlarmLevel::Lo:
        return "lo";
    case AlarmLevel::Hi:
        return "hi";
    case AlarmLevel::LoLo:
        return "lolo";
    case AlarmLevel::HiHi:
        return "hihi";
    case AlarmLevel::NoData:
        return "no_data";
    }
    return "";
}

const char *stateName(AlarmState state)
{
    // Normal, like any value outside the enumeration, ends at "normal".
    switch (state) {
    case AlarmState::Normal:
        break;
    case AlarmState::ActiveUnacknowledged:
        return "active_unacknowledged";
    case AlarmState::ActiveAcknowledged:
        return "active_acknowledged";
    case AlarmState::ReturnedUnacknowledged:
        return "returned_unacknowledged";
    case AlarmState::LatchedUnacknowledged:
        return "latched_unacknowledged";
    case AlarmState::LatchedAcknowledged:
        return "latched_acknowledged";
    case AlarmState::Shelved:
        return "shelved";
    }
    return "normal";
}

bool isChatterEvent(AlarmEvent event)
{
    return event == AlarmEvent::Chattering || event == AlarmEvent::ChatterSummary || event == AlarmEvent::ChatterEnded;
}

const char *eventName(AlarmEvent event)
{
    // Raised, like any value outside the enumeration, ends at "raised".
    switch (event) {
    case AlarmEvent::Raised:
        break;
    case AlarmEvent::Escalated:
        return "escalated";
    case AlarmEvent::Eased:
        return "eased";
    case AlarmEvent::Cleared:
        return "cleared";
    case AlarmEvent::Acknowledged:
        return "acknowledged";
    case AlarmEvent::Reset:
        return "reset";
    case AlarmEvent::Shelved:
        return "shelved";
    case AlarmEvent::Unshelved:
        return "unshelved";
    case AlarmEvent::LimitsChanged:
        return "limits_changed";
    case AlarmEvent::Chattering:
        return "chattering";
    case AlarmEvent::ChatterSummary:
        return "chatter_summary";
    case AlarmEvent::ChatterEnded:
        return "chatter_ended";
    }
    return "raised";
}

const char *alarmKey(int alarm)
{
    // Index 0 to kStatusFieldCount - 1 gives the reading's key, kNoDataAlarm "no_data", and -1 or
    // anything else the empty string.
    if (alarm >= 0 && alarm < kStatusFieldCount)
        return kReadings[alarm].key;
    return alarm == kNoDataAlarm ? "no_data" : "";
}

QString alarmCaption(int alarm)
{
    if (alarm >= 0 && alarm < kStatusFieldCount)
        return readingCaption(kReadings[alarm]);
    // The no-data caption is translated in the "dvs::Alarms" context; other indexes give an empty
    // string.
    return alarm == kNoDataAlarm ? QCoreApplication::translate("dvs::Alarms", "无数据") : QString();
}

} // namespace dvs
