// The alarms on the readings: fed with every status sample of the readings
// stream (as the recorder is), it judges each reading against the operator's
// limits and keeps one alarm per reading through its states, plus one for the
// module itself when no data comes. Every change is announced as a
// transition, which the window, the journal and the command-line tool take.
//
// Time comes from the samples (their steady-clock stamp and wall-clock time)
// and, for what happens between samples (silence, the end of shelving), from
// an injected clock, so that a test steps time instead of waiting for it.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <functional>
#include <vector>

#include "alarms/alarmlimits.h"
#include "alarms/alarmtypes.h"
#include "device/readingstream.h"

namespace dvs {

struct AlarmClock {
    std::function<qint64()> monotonicMs; // the steady clock of the samples' monotonicMs
    std::function<QDateTime()> now;      // wall clock, for the times an operator acts

    // monotonicNowMs() and the local time.
    static AlarmClock system();
};

// Where an alarm stands now.
struct AlarmStatus {
    AlarmState state = AlarmState::Normal;
    // The limit raised last: kept while the alarm is returned or latched, so
    // that the list can still say what happened.
    AlarmLevel level = AlarmLevel::None;
    double limit = qQNaN();
    double valueAtRaising = qQNaN();
    QDateTime raisedAt;
    // The condition in force now, after the delays (None when back inside).
    AlarmLevel condition = AlarmLevel::None;
    QDateTime shelvedUntil; // while shelved
    // Changing more often than the chatter limit: its changes are counted
    // and told once a minute, the state above still follows each.
    bool chattering = false;
};

struct AlarmTransition {
    int alarm = -1; // a StatusField's index, kNoDataAlarm, or -1 for the limits as a whole
    AlarmEvent event = AlarmEvent::Raised;
    AlarmState state = AlarmState::Normal; // after the transition
    AlarmLevel level = AlarmLevel::None;
    double limit = qQNaN();
    double value = qQNaN(); // the reading when it happened (NaN where none belongs)
    QDateTime time;
    QString by; // who acted, when not the local operator or the engine itself (a remote client)
    // Chatter events: the alarm's changes within the minute before.
    int changes = 0;
};

class AlarmEngine : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kNoDataAfterMs = 3000;
    static constexpr qint64 kMaxShelveMs = 8 * 3600 * 1000;
    // An alarm that changes (raised, escalated, eased, cleared) more often
    // than this within a minute chatters, as the alarm-management standards
    // (EEMUA 191, ISA-18.2) call it: a limit on a noisy reading without a
    // deadband or delays. Its changes are then summed up once a minute
    // instead of told one by one, which would flood the window, the journal
    // and the broker.
    static constexpr int kDefaultChatterLimit = 10;
    static constexpr qint64 kChatterWindowMs = 60 * 1000;

    explicit AlarmEngine(QObject *parent = nullptr);
    AlarmEngine(const AlarmClock &clock, QObject *parent = nullptr);

    // Evaluates every status sample of the stream from now on.
    void watch(const ReadingStream *stream);

    // Replaces the limits. Alarms of readings whose limits changed start
    // again from their next sample; one that lost every limit goes back to
    // normal at once.
    void setLimits(const AlarmLimits &limits);
    const AlarmLimits &limits() const { return m_limits; }
    // Changes a minute beyond which an alarm chatters; 0 tells every change.
    void setChatterLimit(int changesPerMinute);
    int chatterLimit() const { return m_chatterLimit; }

    const AlarmStatus &status(int alarm) const { return m_alarms[size_t(alarm)].status; }
    // Alarms active or latched (what the alarm button counts), and those the
    // operator has yet to acknowledge.
    int activeCount() const;
    int unacknowledgedCount() const;

    // The operator's actions; false when the alarm is in no state for it.
    // `by` names a remote client; empty for the local operator.
    bool acknowledge(int alarm, const QString &by = QString());
    int acknowledgeAll(const QString &by = QString());
    bool reset(int alarm, const QString &by = QString()); // a latched, acknowledged alarm
    // For 1 ms to 8 h; false for any other time.
    bool shelve(int alarm, qint64 durationMs, const QString &by = QString());
    bool unshelve(int alarm, const QString &by = QString());

    // No data: while watching (the auto refresh runs), silence of 3 s raises
    // the module's alarm; so does a lost port, until frames come again or
    // the port is given up (setPortLost(false)).
    void setWatching(bool watching);
    void setPortLost(bool lost);

public slots:
    void evaluate(const dvs::StatusSample &sample);
    // Looks at the clock: silence, and the end of shelving. A timer calls it
    // while either can happen; tests call it after stepping the clock.
    void poll();

signals:
    void transition(const dvs::AlarmTransition &transition);

private:
    // A reading's limits as the evaluation needs them: an absent limit is an
    // infinity that no value is beyond.
    struct Thresholds {
        double lolo, lo, hi, hihi, deadband;
        qint64 onDelayMs, offDelayMs;
        bool latch, limited;
    };
    struct Alarm {
        AlarmStatus status;
        double value = qQNaN(); // the last value judged
        // The value has left the condition in force and waits out the on- or
        // off-delay, since waitingSinceMs.
        bool waiting = false;
        bool waitingRaises = false;
        qint64 waitingSinceMs = 0;
        qint64 shelvedUntilMs = 0;
        // The times of the last chatter limit + 1 changes, a ring: the
        // oldest one within a minute means one change too many.
        std::vector<qint64> changesMs;
        size_t nextChange = 0;
        int changesSinceSummary = 0; // while chattering
        qint64 summaryDueMs = 0;
    };

    static Thresholds compile(const ReadingLimits &limits);
    AlarmLevel levelOf(const Thresholds &t, AlarmLevel now, double value) const;
    double limitOf(int alarm, AlarmLevel level) const;
    void judge(int alarm, double value, qint64 nowMs, const QDateTime &time);
    void endShelving(int alarm, const QString &by);
    void changeCondition(int alarm, AlarmLevel to, double value, const QDateTime &time);
    void announce(int alarm, AlarmEvent event, double value, const QDateTime &time, const QString &by = QString(),
        int changes = 0);
    // A change of condition: told, or counted while the alarm chatters.
    void announceChange(int alarm, AlarmEvent event, double value, const QDateTime &time);
    void summarizeChatter(int alarm, qint64 nowMs);
    void forgetChatter(Alarm *a);
    void updatePollTimer();

    AlarmClock m_clock;
    AlarmLimits m_limits;
    std::array<Thresholds, kStatusFieldCount> m_thresholds;
    std::array<Alarm, kAlarmCount> m_alarms;
    QTimer m_pollTimer;
    QMetaObject::Connection m_streamConnection;
    bool m_watching = false;
    bool m_portLost = false;
    int m_chatterLimit = kDefaultChatterLimit;
    qint64 m_quietSinceMs = 0; // the last status sample, or the start of watching
};

} // namespace dvs

Q_DECLARE_METATYPE(dvs::AlarmTransition)
