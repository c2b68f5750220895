/*
 * Turns each status sample into per-reading alarm states and announces every change through the
 * transition signal. evaluate hands each reading to judge, which compares it with the compiled
 * Thresholds and waits out the on- or off-delay before changeCondition moves the alarm's state.
 * announceChange then emits the change through announce, or only counts it while the alarm
 * chatters. Between samples, poll ends shelving, sends chatter summaries and raises or clears the
 * no-data alarm from the silence since m_quietSinceMs. m_pollTimer drives poll, and
 * updatePollTimer keeps it running only while one of these can happen.
 */
#include "alarms/alarmengine.h"

#include <cmath>
#include <limits>

namespace dvs {

namespace {

// Absent limits compile to these infinities, so no finite reading is ever beyond them.
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Silence and the end of shelving are looked at this often while either can happen.
constexpr int kPollIntervalMs = 200;

// Only Hi and HiHi count as the high side; Lo, LoLo and any other level count as the low side.
bool isHigh(AlarmLevel level) { return level == AlarmLevel::Hi || level == AlarmLevel::HiHi; }

// A move to `to` raises (and waits out the on-delay) when it leaves normal,
// goes to a more severe limit, or jumps to the other side; anything else
// clears or eases (and waits out the off-delay).
bool raises(AlarmLevel from, AlarmLevel to)
{
    // A move to None always clears, so it waits out the off-delay.
    if (to == AlarmLevel::None)
        return false;
    // Leaving normal, or crossing sides (Hi to Lo, say), always raises.
    if (from == AlarmLevel::None || isHigh(from) != isHigh(to))
        return true;
    // On the same side, only a higher severity() raises; an equal or lower one eases.
    return severity(to) > severity(from);
}

} // namespace

AlarmClock AlarmClock::system()
{
    // The steady clock is monotonicNowMs and the wall clock is the current local time.
    return {&monotonicNowMs, [] { return QDateTime::currentDateTime(); }};
}

AlarmEngine::AlarmEngine(QObject *parent)
    : AlarmEngine(AlarmClock::system(), parent)
{ }

AlarmEngine::AlarmEngine(const AlarmClock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{
    // Registering the type lets transition() be delivered over queued connections.
    qRegisterMetaType<AlarmTransition>();
    // Gives judge thresholds for every reading before the first setLimits.
    for (Thresholds &t : m_thresholds)
        t = compile(ReadingLimits());
    m_pollTimer.setInterval(kPollIntervalMs);
    // The timer is only connected here; updatePollTimer starts it once something needs polling.
    connect(&m_pollTimer, &QTimer::timeout, this, &AlarmEngine::poll);
}

void AlarmEngine::watch(const ReadingStream *stream)
{
    // Only one stream feeds the engine: the previous connection goes first, so no sample is
    // evaluated twice.
    disconnect(m_streamConnection);
    m_streamConnection = connect(stream, &ReadingStream::statusReceived, this, &AlarmEngine::evaluate);
}

AlarmEngine::Thresholds AlarmEngine::compile(const ReadingLimits &limits)
{
    // For example, onDelaySeconds 1.5 gives 1500 ms, and an absent lo gives minus infinity.
    return {limits.lolo.value_or(-kInfinity), limits.lo.value_or(-kInfinity), limits.hi.value_or(kInfinity),
        limits.hihi.value_or(kInfinity), limits.deadband, qint64(std::llround(limits.onDelaySeconds * 1000)),
        qint64(std::llround(limits.offDelaySeconds * 1000)), limits.latch, limits.isLimited()};
}

void AlarmEngine::setLimits(const AlarmLimits &limits)
{
    // Every event of this call carries the same wall-clock time.
    const QDateTime now = m_clock.now();
    const AlarmLimits before = m_limits;
    m_limits = limits;
    for (int i = 0; i < kStatusFieldCount; ++i) {
        // Readings whose limits are unchanged keep their pending delays, chatter count and state.
        if (limits[size_t(i)] == before[size_t(i)])
            continue;
        m_thresholds[size_t(i)] = compile(limits[size_t(i)]);
        Alarm &a = m_alarms[size_t(i)];
        // A pending delay is dropped, so the next change waits the new delay from its next sample.
        a.waiting = false;
        forgetChatter(&a); // judged anew by the new limits
        if (limits[size_t(i)].isLimited()) {
            // State and condition stay as they are; only the shown limit follows the new value for
            // the level raised last.
            a.status.limit = limitOf(i, a.status.level);
            continue;
        }
        // Nothing left to judge this reading by: its alarm has no ground.
        a.status.condition = AlarmLevel::None;
        // A shelved alarm stays shelved with condition None, so it comes back Normal. Active,
        // returned and latched alarms all go straight to Normal with a Cleared event.
        if (a.status.state != AlarmState::Normal && a.status.state != AlarmState::Shelved) {
            a.status.state = AlarmState::Normal;
            announce(i, AlarmEvent::Cleared, a.value, now);
        }
    }
    // Index -1 leaves the state, level and limit of the transition at their defaults.
    announce(-1, AlarmEvent::LimitsChanged, qQNaN(), now);
}

int AlarmEngine::activeCount() const
{
    int n = 0;
    // m_alarms has kAlarmCount entries, so the no-data alarm is counted as well.
    for (const Alarm &a : m_alarms)
        n += isActive(a.status.state) ? 1 : 0;
    return n;
}

int AlarmEngine::unacknowledgedCount() const
{
    int n = 0;
    for (const Alarm &a : m_alarms)
        n += isUnacknowledged(a.status.state) ? 1 : 0;
    return n;
}

void AlarmEngine::evaluate(const StatusSample &sample)
{
    // Any sample ends the silence and the lost port. A raised no-data alarm clears at once,
    // without waiting for the next poll.
    m_quietSinceMs = sample.monotonicMs;
    m_portLost = false;
    if (m_alarms[kNoDataAlarm].status.condition != AlarmLevel::None)
        changeCondition(kNoDataAlarm, AlarmLevel::None, qQNaN(), sample.received);
    // Delays are measured in the samples' steady-clock stamps, not in poll time.
    for (int i = 0; i < kStatusFieldCount; ++i)
        judge(i, sample.values[size_t(i)], sample.monotonicMs, sample.received);
}

// The per-reading path: a handful of comparisons, nothing allocated, unless
// the alarm changes.
void AlarmEngine::judge(int alarm, double value, qint64 nowMs, const QDateTime &time)
{
    const Thresholds &t = m_thresholds[size_t(alarm)];
    // A reading with no limit is skipped entirely, and its value is not even stored.
    if (!t.limited)
        return;
    Alarm &a = m_alarms[size_t(alarm)];
    a.value = value;
    const AlarmLevel target = levelOf(t, a.status.condition, value);
    // Back at the condition in force, a pending change is abandoned, so a value must stay out for
    // the whole delay without a break.
    if (target == a.status.condition) {
        a.waiting = false;
        return;
    }
    const bool raising = raises(a.status.condition, target);
    // The delay restarts only when a wait begins or its direction flips. Going from Hi to HiHi
    // while a raise is pending keeps the start. With an on-delay of 2000 ms and samples out at
    // 10000, 11000 and 12000, the change happens at 12000.
    if (!a.waiting || a.waitingRaises != raising) {
        a.waiting = true;
        a.waitingRaises = raising;
        a.waitingSinceMs = nowMs;
    }
    // A zero delay lets the change happen on the first sample that calls for it.
    if (nowMs - a.waitingSinceMs < (raising ? t.onDelayMs : t.offDelayMs))
        return;
    a.waiting = false;
    changeCondition(alarm, target, value, time);
}

// Strictly beyond a limit raises; back inside by the deadband clears.
AlarmLevel AlarmEngine::levelOf(const Thresholds &t, AlarmLevel now, double value) const
{
    // A NaN value fails every comparison and so reads as None. With hi 80 and deadband 2, a value
    // of exactly 80 does not raise. Once the alarm is in Hi, 79 keeps Hi because 79 > 78, while 78
    // clears. HiHi implies high, so falling back from HiHi lands on Hi while the value stays
    // inside the Hi band.
    const bool highHigh = now == AlarmLevel::HiHi, high = highHigh || now == AlarmLevel::Hi;
    const bool lowLow = now == AlarmLevel::LoLo, low = lowLow || now == AlarmLevel::Lo;
    if (value > t.hihi || (highHigh && value > t.hihi - t.deadband))
        return AlarmLevel::HiHi;
    if (value > t.hi || (high && value > t.hi - t.deadband))
        return AlarmLevel::Hi;
    if (value < t.lolo || (lowLow && value < t.lolo + t.deadband))
        return AlarmLevel::LoLo;
    if (value < t.lo || (low && value < t.lo + t.deadband))
        return AlarmLevel::Lo;
    return AlarmLevel::None;
}

double AlarmEngine::limitOf(int alarm, AlarmLevel level) const
{
    // The no-data limit is the silence bound in seconds: 3000 ms gives 3.0.
    if (level == AlarmLevel::NoData)
        return kNoDataAfterMs / 1000.0;
    // Alarm indices past the readings have no limit of their own.
    if (alarm < 0 || alarm >= kStatusFieldCount)
        return qQNaN();
    return limitValue(m_limits[size_t(alarm)], level);
}

void AlarmEngine::changeCondition(int alarm, AlarmLevel to, double value, const QDateTime &time)
{
    Alarm &a = m_alarms[size_t(alarm)];
    AlarmStatus &s = a.status;
    // The condition follows the value even while the alarm is shelved.
    const AlarmLevel from = s.condition;
    s.condition = to;
    const bool raising = raises(from, to);
    // Only a raise records the value and time; easing keeps the moment of the first raise.
    if (raising) {
        s.valueAtRaising = value;
        s.raisedAt = time;
    }
    // Level and limit keep the last non-None condition, so returned and latched alarms still show
    // it.
    if (to != AlarmLevel::None) {
        s.level = to;
        s.limit = limitOf(alarm, to);
    }
    // A shelved alarm follows its condition silently; unshelving shows where it stands.
    if (s.state == AlarmState::Shelved)
        return;

    if (to == AlarmLevel::None) {
        // The no-data alarm lies past the readings and never latches.
        const bool latch = alarm < kStatusFieldCount && m_thresholds[size_t(alarm)].latch;
        switch (s.state) {
        case AlarmState::ActiveUnacknowledged:
            s.state = latch ? AlarmState::LatchedUnacknowledged : AlarmState::ReturnedUnacknowledged;
            break;
        case AlarmState::ActiveAcknowledged:
            s.state = latch ? AlarmState::LatchedAcknowledged : AlarmState::Normal;
            break;
        // Normal, returned or latched alarms are already clear: no event is sent.
        default:
            return;
        }
        announceChange(alarm, AlarmEvent::Cleared, value, time);
        return;
    }
    if (raising) {
        // Escalation means raising on the same side from a condition already in force. Crossing
        // sides counts as Raised. Either way the alarm needs acknowledging again, even if it had
        // been acknowledged.
        const bool escalates = from != AlarmLevel::None && isHigh(from) == isHigh(to);
        s.state = AlarmState::ActiveUnacknowledged;
        announceChange(alarm, escalates ? AlarmEvent::Escalated : AlarmEvent::Raised, value, time);
        return;
    }
    // Easing keeps the state, so an acknowledged alarm stays acknowledged.
    announceChange(alarm, AlarmEvent::Eased, value, time);
}

void AlarmEngine::announceChange(int alarm, AlarmEvent event, double value, const QDateTime &time)
{
    Alarm &a = m_alarms[size_t(alarm)];
    // A chatter limit of 0 sends every change without counting.
    if (m_chatterLimit <= 0) {
        announce(alarm, event, value, time);
        return;
    }
    const qint64 nowMs = m_clock.monotonicMs();
    // The caller has already changed the state; here the change is only counted for the next
    // summary.
    if (a.status.chattering) {
        ++a.changesSinceSummary;
        return;
    }
    // The ring holds limit + 1 slots. It is rebuilt after forgetChatter empties it or after the
    // limit changes. Its slots are filled with a time so far back that none of them counts as
    // recent, and halving the minimum keeps nowMs minus it inside qint64.
    if (a.changesMs.size() != size_t(m_chatterLimit) + 1) {
        a.changesMs.assign(size_t(m_chatterLimit) + 1, std::numeric_limits<qint64>::min() / 2);
        a.nextChange = 0;
    }
    a.changesMs[a.nextChange] = nowMs;
    a.nextChange = (a.nextChange + 1) % a.changesMs.size();
    // The slot written next holds the oldest of the last limit + 1 changes.
    if (nowMs - a.changesMs[a.nextChange] >= kChatterWindowMs) {
        announce(alarm, event, value, time);
        return;
    }
    a.status.chattering = true;
    a.changesSinceSummary = 0;
    a.summaryDueMs = nowMs + kChatterWindowMs;
    // The Chattering event takes the place of this change's own event and carries limit + 1 as its
    // count.
    announce(alarm, AlarmEvent::Chattering, value, time, QString(), m_chatterLimit + 1);
    // Summaries are due from poll, so the timer must run.
    updatePollTimer();
}

// Once a minute for a chattering alarm: its changes of that minute in one
// event with the state it ended in, or the end of its chatter.
void AlarmEngine::summarizeChatter(int alarm, qint64 nowMs)
{
    Alarm &a = m_alarms[size_t(alarm)];
    // poll calls this for every alarm on each tick; nothing happens until the summary is due.
    if (!a.status.chattering || nowMs < a.summaryDueMs)
        return;
    const int changes = a.changesSinceSummary;
    a.changesSinceSummary = 0;
    a.summaryDueMs = nowMs + kChatterWindowMs;
    // More than the limit within the last minute means the alarm still chatters. Otherwise its
    // chatter ends with the count of that minute.
    if (changes > m_chatterLimit) {
        announce(alarm, AlarmEvent::ChatterSummary, a.value, m_clock.now(), QString(), changes);
        return;
    }
    // Clearing the ring makes the next change start a fresh one.
    forgetChatter(&a);
    announce(alarm, AlarmEvent::ChatterEnded, a.value, m_clock.now(), QString(), changes);
}

void AlarmEngine::forgetChatter(Alarm *a)
{
    a->status.chattering = false;
    a->changesMs.clear();
    a->changesSinceSummary = 0;
}

void AlarmEngine::setChatterLimit(int changesPerMinute)
{
    // A negative limit counts as 0. Every alarm's chatter is dropped without an event.
    m_chatterLimit = qMax(0, changesPerMinute);
    for (Alarm &a : m_alarms)
        forgetChatter(&a);
}

bool AlarmEngine::acknowledge(int alarm, const QString &by)
{
    // The valid range includes the no-data alarm.
    if (alarm < 0 || alarm >= kAlarmCount)
        return false;
    AlarmStatus &s = m_alarms[size_t(alarm)].status;
    switch (s.state) {
    case AlarmState::ActiveUnacknowledged:
        s.state = AlarmState::ActiveAcknowledged;
        break;
    case AlarmState::ReturnedUnacknowledged:
        s.state = AlarmState::Normal;
        break;
    case AlarmState::LatchedUnacknowledged:
        s.state = AlarmState::LatchedAcknowledged;
        break;
    // Any other state (Normal, acknowledged, latched and acknowledged, shelved) is refused without
    // an event.
    default:
        return false;
    }
    announce(alarm, AlarmEvent::Acknowledged, m_alarms[size_t(alarm)].value, m_clock.now(), by);
    return true;
}

int AlarmEngine::acknowledgeAll(const QString &by)
{
    int n = 0;
    // Each alarm acknowledged sends its own event; the count returned is of those.
    for (int i = 0; i < kAlarmCount; ++i)
        n += acknowledge(i, by) ? 1 : 0;
    return n;
}

bool AlarmEngine::reset(int alarm, const QString &by)
{
    if (alarm < 0 || alarm >= kAlarmCount)
        return false;
    AlarmStatus &s = m_alarms[size_t(alarm)].status;
    // Only a latched, acknowledged alarm can be reset; a latched one must be acknowledged first.
    if (s.state != AlarmState::LatchedAcknowledged)
        return false;
    s.state = AlarmState::Normal;
    announce(alarm, AlarmEvent::Reset, m_alarms[size_t(alarm)].value, m_clock.now(), by);
    return true;
}

bool AlarmEngine::shelve(int alarm, qint64 durationMs, const QString &by)
{
    // The duration must lie between 1 ms and kMaxShelveMs (28,800,000 ms).
    if (alarm < 0 || alarm >= kAlarmCount || durationMs <= 0 || durationMs > kMaxShelveMs)
        return false;
    Alarm &a = m_alarms[size_t(alarm)];
    // poll ends shelving by the steady deadline; the wall-clock time is for display only. Shelving
    // again restarts the period, and an alarm can be shelved from any state.
    a.shelvedUntilMs = m_clock.monotonicMs() + durationMs;
    const QDateTime now = m_clock.now();
    a.status.shelvedUntil = now.addMSecs(durationMs);
    a.status.state = AlarmState::Shelved;
    announce(alarm, AlarmEvent::Shelved, a.value, now, by);
    updatePollTimer();
    return true;
}

bool AlarmEngine::unshelve(int alarm, const QString &by)
{
    if (alarm < 0 || alarm >= kAlarmCount || m_alarms[size_t(alarm)].status.state != AlarmState::Shelved)
        return false;
    endShelving(alarm, by);
    updatePollTimer();
    return true;
}

// An alarm back from the shelf is shown as it stands: a condition still in
// force is announced again, to be acknowledged.
void AlarmEngine::endShelving(int alarm, const QString &by)
{
    Alarm &a = m_alarms[size_t(alarm)];
    // A condition still in force comes back unacknowledged, even if it was acknowledged before
    // shelving.
    a.status.state = a.status.condition != AlarmLevel::None ? AlarmState::ActiveUnacknowledged : AlarmState::Normal;
    a.status.shelvedUntil = QDateTime();
    announce(alarm, AlarmEvent::Unshelved, a.value, m_clock.now(), by);
}

void AlarmEngine::setWatching(bool watching)
{
    // The start of watching counts as the last sample, so no-data waits a full 3 s instead of
    // firing on a stale stamp.
    if (watching && !m_watching)
        m_quietSinceMs = m_clock.monotonicMs();
    m_watching = watching;
    // Polling at once makes the no-data alarm follow the flag without waiting for a tick; it also
    // starts or stops the timer.
    poll();
}

void AlarmEngine::setPortLost(bool lost)
{
    // true raises no-data in the poll just below; false clears it unless the silence while
    // watching holds it.
    m_portLost = lost;
    poll();
}

void AlarmEngine::poll()
{
    const qint64 nowMs = m_clock.monotonicMs();
    for (int i = 0; i < kAlarmCount; ++i) {
        // Shelving ends on the steady clock, at most one poll interval late.
        if (m_alarms[size_t(i)].status.state == AlarmState::Shelved && nowMs >= m_alarms[size_t(i)].shelvedUntilMs)
            endShelving(i, QString());
        summarizeChatter(i, nowMs);
    }
    const qint64 silenceMs = nowMs - m_quietSinceMs;
    // For example, while watching with the last sample at 10000 and now at 13000, the silence is
    // 3000 ≥ 3000, so data counts as missing.
    const bool noData = m_portLost || (m_watching && silenceMs >= kNoDataAfterMs);
    const AlarmLevel condition = m_alarms[kNoDataAlarm].status.condition;
    // The condition changes only when the flag flips; while it holds, the stored silence is not
    // updated.
    if (noData != (condition != AlarmLevel::None)) {
        m_alarms[kNoDataAlarm].value = silenceMs / 1000.0;
        changeCondition(
            kNoDataAlarm, noData ? AlarmLevel::NoData : AlarmLevel::None, silenceMs / 1000.0, m_clock.now());
    }
    // This can also stop the timer once nothing needs it.
    updatePollTimer();
}

void AlarmEngine::announce(
    int alarm, AlarmEvent event, double value, const QDateTime &time, const QString &by, int changes)
{
    AlarmTransition t;
    t.changes = changes;
    t.alarm = alarm;
    t.event = event;
    t.value = value;
    t.time = time;
    t.by = by;
    // For -1 or any index out of range, the state, level and limit keep their defaults.
    if (alarm >= 0 && alarm < kAlarmCount) {
        const AlarmStatus &s = m_alarms[size_t(alarm)].status;
        t.state = s.state;
        t.level = s.level;
        t.limit = s.limit;
    }
    emit transition(t);
}

void AlarmEngine::updatePollTimer()
{
    // Polling is needed while watching, while the port is lost, while no-data is raised, or while
    // any alarm is shelved or chattering.
    bool needed = m_watching || m_portLost || m_alarms[kNoDataAlarm].status.condition != AlarmLevel::None;
    for (const Alarm &a : m_alarms)
        needed = needed || a.status.state == AlarmState::Shelved || a.status.chattering;
    // The timer starts only when idle, so repeated calls do not keep pushing back its next tick.
    if (needed && !m_pollTimer.isActive())
        m_pollTimer.start();
    else if (!needed)
        m_pollTimer.stop();
}

} // namespace dvs

#include "moc_alarmengine.cpp"
