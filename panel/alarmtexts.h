// The alarm model's words as the operator reads them, through tr(): the
// limit an alarm stands on, its state, and the line of a tool tip.
#pragma once

#include <QString>

#include "alarms/alarmengine.h"

namespace dvs {

QString levelText(dvs::AlarmLevel level); // "高限", ...
QString stateText(dvs::AlarmState state); // "报警未确认", ...
// "振荡": an alarm that changes too often to be told each time (chattering).
QString chatteringText();
// "高限 60 ℃": the level, the limit and the reading's unit ("无数据 3 s").
QString limitText(int alarm, dvs::AlarmLevel level, double limit);
// A value with the reading's decimals and unit ("61.2 ℃"); "" for NaN.
QString valueText(int alarm, double value);
// "yyyy-MM-dd HH:mm:ss" in local time; "" for an invalid time.
QString timeText(const QDateTime &time);

} // namespace dvs
