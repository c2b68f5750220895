// An alarm engine on a clock the test sets: monotonic milliseconds from
// `origin`, and the wall-clock time they stand for; status frames that
// carry a laser temperature at a time of the test's choosing.
#pragma once

#include <QDateTime>

#include "alarms/alarmengine.h"
#include "device/protocol.h"

struct ClockedAlarmEngine {
    explicit ClockedAlarmEngine(const QDateTime &start)
        : origin(start)
    { }

    QDateTime origin;
    qint64 nowMs = 0;
    dvs::AlarmEngine engine {dvs::AlarmClock {[this] { return nowMs; }, [this] { return origin.addMSecs(nowMs); }}};

    void sample(qint64 atMs, double laserTemperature)
    {
        nowMs = atMs;
        dvs::StatusSample s;
        s.values[size_t(dvs::StatusField::LaserTemperature)] = laserTemperature;
        s.monotonicMs = atMs;
        s.received = origin.addMSecs(atMs);
        engine.evaluate(s);
    }
};
