// When each reading was in alarm, for the trend chart to shade: the spans
// between an alarm's raising and its clearing (or shelving), on the wall
// clock, a bounded number per alarm.
#pragma once

#include <QObject>
#include <QVector>

#include <array>

#include "alarms/alarmengine.h"

namespace dvs {

class AlarmSpans : public QObject
{
    Q_OBJECT

public:
    // The oldest spans of an alarm go beyond this many.
    static constexpr int kMaxSpansPerAlarm = 512;

    struct Span {
        qint64 fromMs; // ms since the epoch
        qint64 toMs;   // -1 while the alarm lasts
        AlarmSeverity severity;
    };

    explicit AlarmSpans(QObject *parent = nullptr);

    void watch(const AlarmEngine *engine);

    // The spans of `alarm` that overlap [fromMs, toMs), oldest first; one
    // that still lasts ends at toMs.
    QVector<Span> spans(int alarm, qint64 fromMs, qint64 toMs) const;

public slots:
    void record(const dvs::AlarmTransition &transition);

private:
    void open(int alarm, qint64 atMs, AlarmSeverity severity);
    void close(int alarm, qint64 atMs);

    std::array<QVector<Span>, kAlarmCount> m_spans;
};

} // namespace dvs
