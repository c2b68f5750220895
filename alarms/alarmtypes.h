// The words of the alarm model: which limit an alarm stands on, where it is
// in its life (the states of ISA-18.2 / IEC 62682), and what just happened to
// it. Plain enumerations and their ASCII names, for files, JSON and tests.
#pragma once

#include <QString>
#include <QtGlobal>

#include "device/protocol.h"

namespace dvs {

// One alarm per reading, on the most severe of its limits that the value is
// beyond (an exclusive limit alarm); one more for the module: no data.
constexpr int kNoDataAlarm = kStatusFieldCount;
constexpr int kAlarmCount = kStatusFieldCount + 1;

enum class AlarmLevel : quint8 { None, Lo, Hi, LoLo, HiHi, NoData };

// lo and hi warn, lolo and hihi (and no data) alarm.
enum class AlarmSeverity : quint8 { None, Warning, Alarm };

enum class AlarmState : quint8 {
    Normal,
    ActiveUnacknowledged,
    ActiveAcknowledged,
    ReturnedUnacknowledged, // the condition has gone, the operator has not seen it yet
    LatchedUnacknowledged,  // latched: the condition has gone, the alarm stays until reset
    LatchedAcknowledged,    // latched and seen: waits for the operator's reset
    Shelved                 // put aside by the operator for a time; returns by itself
};

enum class AlarmEvent : quint8 {
    Raised,       // from normal (or returned, or latched) to active
    Escalated,    // to a more severe limit while active: to be acknowledged again
    Eased,        // back to a less severe limit while active
    Cleared,      // the condition has gone
    Acknowledged, // by the operator
    Reset,        // a latched alarm released by the operator
    Shelved,
    Unshelved,      // by the operator or at the end of the shelving time
    LimitsChanged,  // the limits as a whole were replaced
    Chattering,     // more changes within a minute than the chatter limit: told once a minute from now on
    ChatterSummary, // a minute of a chattering alarm, its changes counted instead of told
    ChatterEnded    // a minute with no more changes than the limit: each is told again
};

AlarmSeverity severity(AlarmLevel level);
// Active or latched: what the window counts and colours.
bool isActive(AlarmState state);
bool isUnacknowledged(AlarmState state);
// Chattering, ChatterSummary, ChatterEnded: events that count changes.
bool isChatterEvent(AlarmEvent event);

// "lo", "hihi", "no_data", "" for None.
const char *levelName(AlarmLevel level);
// "normal", "active_unacknowledged", ..., "shelved".
const char *stateName(AlarmState state);
// "raised", "acknowledged", ..., "limits_changed".
const char *eventName(AlarmEvent event);

// The reading's key ("laser_temperature_C"), "no_data" for the module's
// alarm, "" for anything else (-1: the limits as a whole).
const char *alarmKey(int alarm);
// The reading's caption in the window's language, or "无数据" (translated).
QString alarmCaption(int alarm);

} // namespace dvs
