/*
 * Keeps for each alarm the spans of time it was in alarm, fed with transitions either live from an
 * engine through watch or replayed by the journal reader through record. Only the last span of an
 * alarm can be open (toMs -1); a clearing or shelving closes it and a raising opens the next.
 * spans() clips them to a window for the chart.
 */
#include "alarms/alarmspans.h"

namespace dvs {

AlarmSpans::AlarmSpans(QObject *parent)
    : QObject(parent)
{ }

void AlarmSpans::watch(const AlarmEngine *engine)
{
    connect(engine, &AlarmEngine::transition, this, &AlarmSpans::record);
}

void AlarmSpans::record(const AlarmTransition &t)
{
    // Rows that belong to no alarm (index -1) and any other out-of-range index are ignored.
    if (t.alarm < 0 || t.alarm >= kAlarmCount)
        return;
    const qint64 atMs = t.time.toMSecsSinceEpoch();
    switch (t.event) {
    case AlarmEvent::Raised:
    case AlarmEvent::Escalated:
    case AlarmEvent::Eased:
        // A change of level ends the current span and starts a new one at the same instant, so
        // each span keeps one severity.
        close(t.alarm, atMs);
        open(t.alarm, atMs, severity(t.level));
        break;
    case AlarmEvent::Unshelved:
        // A latched alarm's condition has gone, so only a plain active one opens a span again when
        // unshelved.
        if (isActive(t.state) && t.state != AlarmState::LatchedAcknowledged &&
            t.state != AlarmState::LatchedUnacknowledged)
            open(t.alarm, atMs, severity(t.level));
        break;
    case AlarmEvent::Cleared:
    case AlarmEvent::Shelved:
        close(t.alarm, atMs);
        break;
    // Acknowledgements, resets, limit changes and chatter events leave the spans as they are.
    default:
        break;
    }
}

void AlarmSpans::open(int alarm, qint64 atMs, AlarmSeverity severity)
{
    QVector<Span> &spans = m_spans[size_t(alarm)];
    // An open span already covers the alarm; a second raising keeps its start.
    if (!spans.isEmpty() && spans.last().toMs < 0)
        return;
    // At 512 spans the oldest goes before the new one is added.
    if (spans.size() >= kMaxSpansPerAlarm)
        spans.removeFirst();
    spans.append({atMs, -1, severity});
}

void AlarmSpans::close(int alarm, qint64 atMs)
{
    QVector<Span> &spans = m_spans[size_t(alarm)];
    if (!spans.isEmpty() && spans.last().toMs < 0)
        spans.last().toMs = qMax(atMs, spans.last().fromMs);
}

QVector<AlarmSpans::Span> AlarmSpans::spans(int alarm, qint64 fromMs, qint64 toMs) const
{
    QVector<Span> found;
    if (alarm < 0 || alarm >= kAlarmCount)
        return found;
    for (const Span &s : m_spans[size_t(alarm)]) {
        // The interval is half-open: a span from 100 to 200 is not found in [200, 300), as its end
        // is not after 200.
        const qint64 end = s.toMs < 0 ? toMs : s.toMs;
        if (end > fromMs && s.fromMs < toMs)
            found.append({s.fromMs, end, s.severity});
    }
    return found;
}

} // namespace dvs

#include "moc_alarmspans.cpp"
