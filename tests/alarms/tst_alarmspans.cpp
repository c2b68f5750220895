// The spans the trend chart shades: opened by raising, split where the
// severity changes, closed by clearing or shelving, bounded per alarm.
#include <QtTest>

#include "alarms/alarmspans.h"

namespace {

// Fixed base for every transition time; at() adds its offset to it and text() subtracts it again,
// so spans read as plain millisecond offsets.
const qint64 kEpoch = 1'800'000'000'000;

// Builds a transition for alarm 3 in state ActiveUnacknowledged unless told otherwise; at(1000,
// ...) happens 1000 ms after kEpoch.
dvs::AlarmTransition at(qint64 ms, dvs::AlarmEvent event, dvs::AlarmLevel level,
    dvs::AlarmState state = dvs::AlarmState::ActiveUnacknowledged, int alarm = 3)
{
    dvs::AlarmTransition t;
    t.alarm = alarm;
    t.event = event;
    t.level = level;
    t.state = state;
    t.time = QDateTime::fromMSecsSinceEpoch(kEpoch + ms);
    return t;
}

// Renders spans as from-to offsets from kEpoch, with a trailing '!' for Alarm severity; one
// escalated span reads "2000-4000!".
QString text(const QVector<dvs::AlarmSpans::Span> &spans)
{
    QStringList parts;
    for (const auto &s : spans)
        parts << QStringLiteral("%1-%2%3")
                     .arg(s.fromMs - kEpoch)
                     .arg(s.toMs - kEpoch)
                     .arg(s.severity == dvs::AlarmSeverity::Alarm ? "!" : "");
    return parts.join(' ');
}

} // namespace

class TestAlarmSpans : public QObject
{
    Q_OBJECT

private slots:
    void followTheTransitions();
    void onlyThoseInTheView();
    void bounded();
};

// Raising at 1000 opens a span and escalating at 2000 splits it into an Alarm part. Acknowledging
// at 3000 does not split it. Easing at 4000 splits it back, and clearing at 5000 closes it.
// Shelving at 7000 closes the next span, unshelving at 8000 reopens it, and that span stays open
// up to the view's end at 10000. Alarm 4's raising shows only under alarm 4.
void TestAlarmSpans::followTheTransitions()
{
    using E = dvs::AlarmEvent;
    using L = dvs::AlarmLevel;
    dvs::AlarmSpans spans;
    spans.record(at(1000, E::Raised, L::Hi));
    spans.record(at(2000, E::Escalated, L::HiHi));
    spans.record(at(3000, E::Acknowledged, L::HiHi, dvs::AlarmState::ActiveAcknowledged));
    spans.record(at(4000, E::Eased, L::Hi, dvs::AlarmState::ActiveAcknowledged));
    spans.record(at(5000, E::Cleared, L::Hi, dvs::AlarmState::Normal));
    spans.record(at(6000, E::Raised, L::Lo));
    spans.record(at(7000, E::Shelved, L::Lo, dvs::AlarmState::Shelved));
    spans.record(at(8000, E::Unshelved, L::Lo));
    spans.record(at(9000, E::Raised, L::Hi, dvs::AlarmState::ActiveUnacknowledged, 4)); // another alarm
    QCOMPARE(text(spans.spans(3, kEpoch, kEpoch + 10000)),
        QStringLiteral("1000-2000 2000-4000! 4000-5000 6000-7000 8000-10000"));
    QCOMPARE(text(spans.spans(4, kEpoch, kEpoch + 10000)), QStringLiteral("9000-10000"));
}

void TestAlarmSpans::onlyThoseInTheView()
{
    using E = dvs::AlarmEvent;
    dvs::AlarmSpans spans;
    spans.record(at(1000, E::Raised, dvs::AlarmLevel::Hi));
    spans.record(at(2000, E::Cleared, dvs::AlarmLevel::Hi, dvs::AlarmState::ReturnedUnacknowledged));
    spans.record(at(5000, E::Raised, dvs::AlarmLevel::Hi));
    // The span ending exactly at 2000, the view's start, counts as outside the view, so nothing is
    // returned.
    QCOMPARE(text(spans.spans(3, kEpoch + 2000, kEpoch + 4000)), QString());
    // Spans are not clipped at the view's start: the first still begins at 1000 though the view
    // begins at 1500. The still open span ends at the view's end, 6000.
    QCOMPARE(text(spans.spans(3, kEpoch + 1500, kEpoch + 6000)), QStringLiteral("1000-2000 5000-6000"));
}

void TestAlarmSpans::bounded()
{
    dvs::AlarmSpans spans;
    // Records kMaxSpansPerAlarm + 10 closed spans, each 5 ms long and 10 ms apart.
    for (int i = 0; i < dvs::AlarmSpans::kMaxSpansPerAlarm + 10; ++i) {
        spans.record(at(i * 10, dvs::AlarmEvent::Raised, dvs::AlarmLevel::Hi));
        spans.record(at(i * 10 + 5, dvs::AlarmEvent::Cleared, dvs::AlarmLevel::Hi, dvs::AlarmState::Normal));
    }
    const auto all = spans.spans(3, 0, kEpoch * 2);
    QCOMPARE(all.size(), dvs::AlarmSpans::kMaxSpansPerAlarm);
    // The oldest ten were dropped, so the first kept span starts at the eleventh raising, 10 × 10
    // = 100 ms.
    QCOMPARE(all.first().fromMs, kEpoch + 100);
}

QTEST_GUILESS_MAIN(TestAlarmSpans)
#include "tst_alarmspans.moc"
