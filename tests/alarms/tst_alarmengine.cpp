// The alarm engine's state machine, driven by a script over an injected
// clock: each row sets the limits of one reading, plays samples and operator
// actions at given milliseconds, and lists the transitions that must come
// out ("event:level@ms>state") and the state the alarm ends in.
#include <QSignalSpy>
#include <QtTest>

#include "alarms/alarmengine.h"
#include "device/readingtable.h"

namespace {

using dvs::AlarmState;

const int kReading = int(dvs::StatusField::LaserTemperature);
// Fixed origin for both fake clocks in Fixture. Transition times print as milliseconds since this
// origin, so they match the script's own times. The offset is fixed at eight hours east of UTC, so
// the wall time does not depend on the machine's zone.
const QDateTime kOrigin = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000, Qt::OffsetFromUTC, 8 * 3600);

// Gives the short code used in the expected strings. Normal, and any value outside the listed
// cases, falls through to "N".
const char *shortState(AlarmState state)
{
    switch (state) {
    case AlarmState::Normal:
        break;
    case AlarmState::ActiveUnacknowledged:
        return "AU";
    case AlarmState::ActiveAcknowledged:
        return "AA";
    case AlarmState::ReturnedUnacknowledged:
        return "RU";
    case AlarmState::LatchedUnacknowledged:
        return "LU";
    case AlarmState::LatchedAcknowledged:
        return "LA";
    case AlarmState::Shelved:
        return "S";
    }
    return "N";
}

// "hi=60 hihi=70 db=1 on=2 off=0.5 latch"
dvs::ReadingLimits limitsFrom(const QString &text)
{
    // Starts from default-constructed limits and sets only the names given, so the empty text of
    // the no-data rows leaves every limit at its default. "latch" has no '=', so its parsed value
    // is 0 and is ignored. Any unknown name aborts the whole test run through qFatal.
    dvs::ReadingLimits l;
    for (const QString &item : text.split(' ', Qt::SkipEmptyParts)) {
        // The name is the text before the first '='. The value is everything after it, so "db=1"
        // gives name "db" and value 1.0.
        const QString name = item.section('=', 0, 0);
        const double value = item.section('=', 1).toDouble();
        if (name == QLatin1String("lolo"))
            l.lolo = value;
        else if (name == QLatin1String("lo"))
            l.lo = value;
        else if (name == QLatin1String("hi"))
            l.hi = value;
        else if (name == QLatin1String("hihi"))
            l.hihi = value;
        else if (name == QLatin1String("db"))
            l.deadband = value;
        else if (name == QLatin1String("on"))
            l.onDelaySeconds = value;
        else if (name == QLatin1String("off"))
            l.offDelaySeconds = value;
        else if (name == QLatin1String("latch"))
            l.latch = true;
        else
            qFatal("unknown limit %s", qPrintable(name));
    }
    return l;
}

// Drives the engine on a fake clock and records every transition it emits as one text in seen. The
// engine reads time only through nowMs, so each step must set nowMs before calling the engine.
struct Fixture {
    qint64 nowMs = 0;
    // nowMs is declared first, so it is initialised before the engine that reads it. Both lambdas
    // capture this, so a Fixture must stay where it was built. The first lambda gives monotonic
    // milliseconds, the second gives wall time as origin plus nowMs.
    dvs::AlarmEngine engine {dvs::AlarmClock {[this] { return nowMs; }, [this] { return kOrigin.addMSecs(nowMs); }}};
    QStringList seen;

    Fixture()
    {
        // Formats each transition as "event:level@ms>state". An empty level gives texts such as
        // "shelved:@0>S".
        QObject::connect(&engine, &dvs::AlarmEngine::transition, [this](const dvs::AlarmTransition &t) {
            // The time is the transition's wall time measured from the origin. With the fake clock
            // this equals nowMs at the moment of emission.
            QString text = QStringLiteral("%1:%2@%3>%4")
                               .arg(QLatin1String(dvs::eventName(t.event)), QLatin1String(dvs::levelName(t.level)))
                               .arg(kOrigin.msecsTo(t.time))
                               .arg(QLatin1String(shortState(t.state)));
            // Transitions of the no-data alarm get a "no_data/" prefix, so they stay apart from
            // the reading's own alarm.
            if (t.alarm == dvs::kNoDataAlarm)
                text.prepend(QStringLiteral("no_data/"));
            // Chatter events add their change count, for example "chattering:hi@3000>RU#4".
            if (dvs::isChatterEvent(t.event))
                text += QStringLiteral("#%1").arg(t.changes);
            seen.append(text);
        });
    }

    // Feeds one value of kReading at the given time. nowMs is set first, so any transition raised
    // inside evaluate is stamped with the sample's time.
    void sample(qint64 atMs, double value)
    {
        nowMs = atMs;
        dvs::StatusSample s;
        s.values[size_t(kReading)] = value;
        s.monotonicMs = atMs;
        s.received = kOrigin.addMSecs(atMs);
        engine.evaluate(s);
    }

    // "61" at a time ("1000:61"), or an action, some with an argument.
    void play(const QString &step)
    {
        // A step is "name" or "name:argument". For "1000:61" the name parses as a number, so it
        // becomes a sample of 61 at 1000 ms.
        const QString name = step.section(':', 0, 0);
        const QString argument = step.section(':', 1);
        bool isTime = false;
        // Names such as "ack" fail to parse, and isTime stays false.
        const qint64 at = name.toLongLong(&isTime);
        if (isTime)
            sample(at, argument.toDouble());
        else if (name == QLatin1String("ack"))
            engine.acknowledge(kReading);
        else if (name == QLatin1String("ackall"))
            engine.acknowledgeAll();
        else if (name == QLatin1String("reset"))
            engine.reset(kReading);
        else if (name == QLatin1String("shelve"))
            engine.shelve(kReading, argument.toLongLong());
        else if (name == QLatin1String("unshelve"))
            engine.unshelve(kReading);
        else if (name == QLatin1String("ack_nodata"))
            engine.acknowledge(dvs::kNoDataAlarm);
        else {
            // Clock-driven actions carry their time as the argument, for example "poll:5000".
            // Actions handled above leave nowMs at the last sample's time, which is why
            // acknowledgements are stamped with that time.
            nowMs = argument.toLongLong();
            if (name == QLatin1String("poll"))
                engine.poll();
            else if (name == QLatin1String("watch"))
                engine.setWatching(true);
            else if (name == QLatin1String("unwatch"))
                engine.setWatching(false);
            else if (name == QLatin1String("lost"))
                engine.setPortLost(true);
            else if (name == QLatin1String("giveup"))
                engine.setPortLost(false);
            else
                qFatal("unknown step %s", qPrintable(step));
        }
    }
};

} // namespace

// Each slot builds its own Fixture or engine, so no state passes between test functions.
class TestAlarmEngine : public QObject
{
    Q_OBJECT

private slots:
    void stateMachine_data();
    void stateMachine();
    void raisingRemembersLimitValueAndTime();
    void otherReadingsStayQuietAndUnlimitedOnesAreNotJudged();
    void countsActiveAndUnacknowledged();
    void acknowledgeAllTakesEveryUnacknowledged();
    void limitsRemovedClearAnActiveAlarm();
    void changedLimitsJudgeFromTheNextSample();
    void remoteActionsNameTheirClient();
    void followsTheReadingStream();
    void chatter_data();
    void chatter();
};

void TestAlarmEngine::stateMachine_data()
{
    // Limits text for kReading, parsed by limitsFrom.
    QTest::addColumn<QString>("limits");
    // Steps for Fixture::play, separated by spaces.
    QTest::addColumn<QString>("script");
    // The expected transitions in order, joined by single spaces. An empty string means no
    // transition at all.
    QTest::addColumn<QString>("transitions");
    // The shortState code of kReading's alarm after the last step.
    QTest::addColumn<QString>("finalState");

    // Each limit crossed and cleared.
    QTest::newRow("hi crossed, cleared") << "hi=60"
                                         << "0:59 1000:61 2000:60"
                                         << "raised:hi@1000>AU cleared:hi@2000>RU"
                                         << "RU";
    // 9.9 is below lo and raises. 10 sits exactly on lo, which counts as inside, so the alarm
    // clears.
    QTest::newRow("lo crossed, cleared") << "lo=10"
                                         << "0:9.9 1000:10"
                                         << "raised:lo@0>AU cleared:lo@1000>RU"
                                         << "RU";
    // 71 raises at hihi. 65 lies between the limits, so the alarm eases to hi and stays AU. 59
    // clears, and the cleared event names hi.
    QTest::newRow("hihi crossed, eased, cleared") << "hi=60 hihi=70"
                                                  << "0:71 1000:65 2000:59"
                                                  << "raised:hihi@0>AU eased:hi@1000>AU cleared:hi@2000>RU"
                                                  << "RU";
    QTest::newRow("lolo crossed, eased, cleared") << "lolo=0 lo=10"
                                                  << "0:-1 1000:5 2000:11"
                                                  << "raised:lolo@0>AU eased:lo@1000>AU cleared:lo@2000>RU"
                                                  << "RU";
    QTest::newRow("hihi alone") << "hihi=70"
                                << "0:70.5 1000:69"
                                << "raised:hihi@0>AU cleared:hihi@1000>RU"
                                << "RU";
    // The operator acknowledged hi, but crossing hihi sends the alarm back to AU.
    QTest::newRow("escalation wants a new acknowledgement")
        << "hi=60 hihi=70"
        << "0:61 ack 1000:71"
        << "raised:hi@0>AU acknowledged:hi@0>AA escalated:hihi@1000>AU"
        << "AU";
    QTest::newRow("easing keeps the acknowledgement") << "hi=60 hihi=70"
                                                      << "0:71 ack 1000:65"
                                                      << "raised:hihi@0>AU acknowledged:hihi@0>AA eased:hi@1000>AA"
                                                      << "AA";
    // Moving from above hi to below lo is a new raise at the other limit, not an escalation, so it
    // needs a new acknowledgement.
    QTest::newRow("jump from hi to lo raises again") << "lo=10 hi=60"
                                                     << "0:61 ack 1000:5"
                                                     << "raised:hi@0>AU acknowledged:hi@0>AA raised:lo@1000>AU"
                                                     << "AU";

    // Strict crossing: a value on the limit is inside.
    QTest::newRow("on hi is inside") << "hi=60"
                                     << "0:60 1000:60"
                                     << ""
                                     << "N";
    // Crossings are strict on the low side too: 10 equal to lo raises nothing.
    QTest::newRow("on lo is inside") << "lo=10"
                                     << "0:10"
                                     << ""
                                     << "N";
    // 70 equal to hihi is not above it, but it is above hi, so only hi is raised.
    QTest::newRow("on hihi warns only") << "hi=60 hihi=70"
                                        << "0:70"
                                        << "raised:hi@0>AU"
                                        << "AU";
    QTest::newRow("on lolo warns only") << "lolo=0 lo=10"
                                        << "0:0"
                                        << "raised:lo@0>AU"
                                        << "AU";

    // Deadband: on clearing only.
    QTest::newRow("deadband holds the alarm") << "hi=60 db=2"
                                              << "0:61 1000:59 2000:58.5 3000:58"
                                              << "raised:hi@0>AU cleared:hi@3000>RU"
                                              << "RU";
    // The deadband applies only when the alarm clears. 60.1 is inside the 2-wide band above hi but
    // still raises at once.
    QTest::newRow("deadband does not delay raising") << "hi=60 db=2"
                                                     << "0:60.1"
                                                     << "raised:hi@0>AU"
                                                     << "AU";
    // With lo=10 and db=1, 10.5 holds the alarm and 11 clears it. Reaching lo plus the deadband is
    // enough.
    QTest::newRow("deadband below lo") << "lo=10 db=1"
                                       << "0:9 1000:10.5 2000:11"
                                       << "raised:lo@0>AU cleared:lo@2000>RU"
                                       << "RU";
    // The deadband also governs easing. 69 stays at hihi, and 68, which is hihi minus the
    // deadband, eases to hi.
    QTest::newRow("deadband between hihi and hi") << "hi=60 hihi=70 db=2"
                                                  << "0:71 1000:69 2000:68"
                                                  << "raised:hihi@0>AU eased:hi@2000>AU"
                                                  << "AU";

    // On- and off-delay, and chattering.
    QTest::newRow("on-delay") << "hi=60 on=2"
                              << "0:61 1000:61 1999:61 2000:61"
                              << "raised:hi@2000>AU"
                              << "AU";
    // Every excursion above hi lasts 1 s, shorter than the 2 s on-delay, so the alarm never
    // raises.
    QTest::newRow("chattering under the on-delay") << "hi=60 on=2"
                                                   << "0:61 1000:59 2000:61 3000:59 4000:61 5000:59 6000:61 7000:59"
                                                   << ""
                                                   << "N";
    // The return at 1000 is cut short at 2000. The value is below hi again from 3000, and the
    // off-delay ends 2 s later, so the clear is stamped at 5000.
    QTest::newRow("off-delay") << "hi=60 off=2"
                               << "0:61 1000:59 2000:61 3000:59 4000:59 5000:59"
                               << "raised:hi@0>AU cleared:hi@5000>RU"
                               << "RU";
    // The value never stays below hi for 2 s, so the alarm is never cleared.
    QTest::newRow("chattering under the off-delay") << "hi=60 off=2"
                                                    << "0:61 1000:59 2000:61 3000:59 4000:61"
                                                    << "raised:hi@0>AU"
                                                    << "AU";
    // The on-delay runs from the first crossing of hi at 0, not from the crossing of hihi at 1000.
    // At 2000 the alarm raises directly at hihi.
    QTest::newRow("on-delay counts from the first crossing up to hihi") << "hi=60 hihi=70 on=2"
                                                                        << "0:61 1000:71 2000:71"
                                                                        << "raised:hihi@2000>AU"
                                                                        << "AU";
    // Without delays, every crossing in either direction is reported.
    QTest::newRow("chattering without delays") << "hi=60"
                                               << "0:61 1000:59 2000:61"
                                               << "raised:hi@0>AU cleared:hi@1000>RU raised:hi@2000>AU"
                                               << "AU";

    // Latch and reset.
    QTest::newRow("latched until acknowledged and reset")
        << "hi=60 latch"
        << "0:61 1000:59 reset ack reset"
        << "raised:hi@0>AU cleared:hi@1000>LU acknowledged:hi@1000>LA reset:hi@1000>N"
        << "N";
    // Acknowledged while active, then cleared: a latched alarm goes to LA and waits for a reset.
    QTest::newRow("latched after acknowledgement while active")
        << "hi=60 latch"
        << "0:61 ack 1000:59"
        << "raised:hi@0>AU acknowledged:hi@0>AA cleared:hi@1000>LA"
        << "LA";
    // A latched alarm that crosses again is raised anew as AU.
    QTest::newRow("latched alarm raised again") << "hi=60 latch"
                                                << "0:61 1000:59 2000:62"
                                                << "raised:hi@0>AU cleared:hi@1000>LU raised:hi@2000>AU"
                                                << "AU";
    // Reset while the condition is still active does nothing and emits nothing.
    QTest::newRow("no reset while active") << "hi=60 latch"
                                           << "0:61 ack reset"
                                           << "raised:hi@0>AU acknowledged:hi@0>AA"
                                           << "AA";

    // Shelving.
    QTest::newRow("shelve expires, still active") << "hi=60"
                                                  << "0:61 shelve:5000 1000:62 poll:4999 poll:5000"
                                                  << "raised:hi@0>AU shelved:hi@0>S unshelved:hi@5000>AU"
                                                  << "AU";
    // The condition cleared while the alarm was shelved, so the shelf ends in N.
    QTest::newRow("shelve expires, cleared meanwhile") << "hi=60"
                                                       << "0:61 shelve:5000 1000:59 poll:5000"
                                                       << "raised:hi@0>AU shelved:hi@0>S unshelved:hi@5000>N"
                                                       << "N";
    // Shelving before any sample gives an empty level. Raises during the shelf emit nothing.
    // Unshelving reports hi stamped at 2000, because unshelve keeps the last sample's time.
    QTest::newRow("raised while shelved shows at unshelving") << "hi=60"
                                                              << "shelve:60000 1000:61 2000:62 unshelve"
                                                              << "shelved:@0>S unshelved:hi@2000>AU"
                                                              << "AU";
    // 8 h is 8 × 3600 × 1000 = 28,800,000 ms. The shelf still holds at one millisecond less and
    // expires exactly at the bound.
    QTest::newRow("shelved 8 h") << "hi=60"
                                 << "shelve:28800000 poll:28799999 poll:28800000"
                                 << "shelved:@0>S unshelved:@28800000>N"
                                 << "N";
    // A duration above 8 h, zero or negative is refused without any transition.
    QTest::newRow("shelving past 8 h refused") << "hi=60"
                                               << "shelve:28800001 shelve:0 shelve:-5"
                                               << ""
                                               << "N";
    QTest::newRow("unshelve when not shelved") << "hi=60"
                                               << "unshelve"
                                               << ""
                                               << "N";

    // Acknowledging in each state.
    QTest::newRow("ack normal") << "hi=60"
                                << "0:50 ack"
                                << ""
                                << "N";
    // Acknowledging an active, unacknowledged alarm moves it to AA.
    QTest::newRow("ack active unacknowledged") << "hi=60"
                                               << "0:61 ack"
                                               << "raised:hi@0>AU acknowledged:hi@0>AA"
                                               << "AA";
    // A second acknowledgement of an already acknowledged alarm emits nothing.
    QTest::newRow("ack active acknowledged") << "hi=60"
                                             << "0:61 ack ack"
                                             << "raised:hi@0>AU acknowledged:hi@0>AA"
                                             << "AA";
    // Acknowledging a returned alarm ends it in N.
    QTest::newRow("ack returned") << "hi=60"
                                  << "0:61 1000:59 ack"
                                  << "raised:hi@0>AU cleared:hi@1000>RU acknowledged:hi@1000>N"
                                  << "N";
    // An alarm acknowledged while active goes straight to N when it clears, with no RU step.
    QTest::newRow("acknowledged, then returned") << "hi=60"
                                                 << "0:61 ack 1000:59"
                                                 << "raised:hi@0>AU acknowledged:hi@0>AA cleared:hi@1000>N"
                                                 << "N";
    // After the first acknowledgement moves LU to LA, the second one changes nothing.
    QTest::newRow("ack latched") << "hi=60 latch"
                                 << "0:61 1000:59 ack ack"
                                 << "raised:hi@0>AU cleared:hi@1000>LU acknowledged:hi@1000>LA"
                                 << "LA";
    // Acknowledging a shelved alarm is ignored.
    QTest::newRow("ack shelved") << "hi=60"
                                 << "0:61 shelve:1000 ack"
                                 << "raised:hi@0>AU shelved:hi@0>S"
                                 << "S";

    // No data: silence while watching, a lost port.
    QTest::newRow("silence while watching") << ""
                                            << "watch:0 poll:2999 poll:3000 4000:0"
                                            << "no_data/raised:no_data@3000>AU no_data/cleared:no_data@4000>RU"
                                            << "N";
    // A frame at 2000 restarts the 3 s of silence, so the no-data alarm raises at 5000. finalState
    // stays "N" because it reads kReading's own alarm.
    QTest::newRow("silence counts from the last frame") << ""
                                                        << "watch:0 2000:0 poll:4999 poll:5000"
                                                        << "no_data/raised:no_data@5000>AU"
                                                        << "N";
    // The silence counts from the start of watching at 10000, not from the older frame at 0.
    QTest::newRow("silence counts from the start of watching") << ""
                                                               << "0:0 watch:10000 poll:12999 poll:13000"
                                                               << "no_data/raised:no_data@13000>AU"
                                                               << "N";
    // Without watching, no amount of silence raises anything.
    QTest::newRow("silence without watching") << ""
                                              << "0:0 poll:60000"
                                              << ""
                                              << "N";
    // Stopping watching clears the acknowledged no-data alarm straight to N.
    QTest::newRow("watching stopped clears it")
        << ""
        << "watch:0 poll:3000 ack_nodata unwatch:4000"
        << "no_data/raised:no_data@3000>AU no_data/acknowledged:no_data@3000>AA no_data/cleared:no_data@4000>N"
        << "N";
    // A lost port raises no-data at once. The next frame clears it to RU.
    QTest::newRow("lost port") << ""
                               << "lost:100 500:0"
                               << "no_data/raised:no_data@100>AU no_data/cleared:no_data@500>RU"
                               << "N";
    // Giving up (setPortLost(false)) also clears it to RU.
    QTest::newRow("lost port given up") << ""
                                        << "lost:100 giveup:200"
                                        << "no_data/raised:no_data@100>AU no_data/cleared:no_data@200>RU"
                                        << "N";
}

void TestAlarmEngine::stateMachine()
{
    QFETCH(QString, limits);
    QFETCH(QString, script);
    QFETCH(QString, transitions);
    QFETCH(QString, finalState);

    Fixture f;
    // Value-initialised, so every other reading keeps default limits.
    dvs::AlarmLimits all {};
    all[size_t(kReading)] = limitsFrom(limits);
    // setLimits may emit transitions of its own, such as limits_changed, so seen is cleared only
    // after it.
    f.engine.setLimits(all);
    f.seen.clear();
    for (const QString &step : script.split(' ', Qt::SkipEmptyParts))
        f.play(step);
    // Joining with spaces makes an empty list compare equal to the empty string of quiet rows.
    QCOMPARE(f.seen.join(' '), transitions);
    QCOMPARE(QLatin1String(shortState(f.engine.status(kReading).state)), finalState);
}

// "61 59 61 ..." a second apart from `fromMs`, as play() steps.
QString flips(qint64 fromMs, int count, qint64 stepMs = 1000)
{
    // flips(0, 3) gives "0:61 1000:59 2000:61": even steps above hi=60, odd steps below it.
    QStringList steps;
    for (int i = 0; i < count; ++i)
        steps << QStringLiteral("%1:%2").arg(fromMs + i * stepMs).arg(i % 2 == 0 ? 61 : 59);
    return steps.join(' ');
}

// A chattering alarm (more changes within a minute than the limit) is told
// once, then summed up a minute at a time, and told change by change again
// after a quiet minute; its state follows every change all along.
void TestAlarmEngine::chatter_data()
{
    // The limit on changes per minute passed to setChatterLimit.
    QTest::addColumn<int>("chatterLimit");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("transitions");
    // Whether kReading's status is flagged as chattering at the end.
    QTest::addColumn<bool>("chattering");

    // Three changes stay within a limit of 3, so each is told.
    QTest::newRow("up to the limit a minute: each told")
        << 3 << flips(0, 3) << "raised:hi@0>AU cleared:hi@1000>RU raised:hi@2000>AU" << false;
    // Samples run from 0 to 9000. The fourth change, at 3000, starts chattering with count 4 and
    // state RU. Later changes are not told, and the poll at 62999 falls before the minute is over.
    QTest::newRow("one more within the minute: chattering")
        << 3 << flips(0, 10) + " poll:62999"
        << "raised:hi@0>AU cleared:hi@1000>RU raised:hi@2000>AU chattering:hi@3000>RU#4" << true;
    // A minute after 3000 the summary counts the six changes from 4000 to 9000.
    QTest::newRow("a minute later: its changes summed up")
        << 3 << flips(0, 10) + " poll:63000"
        << "raised:hi@0>AU cleared:hi@1000>RU raised:hi@2000>AU chattering:hi@3000>RU#4 "
           "chatter_summary:hi@63000>RU#6"
        << true;
    // The minute up to 123000 has no changes, so chattering ends with #0. The raise at 124000 is
    // told again.
    QTest::newRow("a quiet minute ends it, changes told again")
        << 3 << flips(0, 10) + " poll:63000 poll:123000 124000:61"
        << "raised:hi@0>AU cleared:hi@1000>RU raised:hi@2000>AU chattering:hi@3000>RU#4 "
           "chatter_summary:hi@63000>RU#6 chatter_ended:hi@123000>RU#0 raised:hi@124000>AU"
        << false;
    // Changes at 0, 20000, 40000 and 60000 do not count as four within a minute. A change exactly
    // 60 s old falls outside the window.
    QTest::newRow("as many spread over more than a minute: each told")
        << 3 << flips(0, 5, 20000)
        << "raised:hi@0>AU cleared:hi@20000>RU raised:hi@40000>AU cleared:hi@60000>RU raised:hi@80000>AU" << false;
    // A limit of 0 turns chatter detection off.
    QTest::newRow("limit 0: every change told")
        << 0 << flips(0, 6)
        << "raised:hi@0>AU cleared:hi@1000>RU raised:hi@2000>AU cleared:hi@3000>RU raised:hi@4000>AU "
           "cleared:hi@5000>RU"
        << false;
}

void TestAlarmEngine::chatter()
{
    QFETCH(int, chatterLimit);
    QFETCH(QString, script);
    QFETCH(QString, transitions);
    QFETCH(bool, chattering);

    Fixture f;
    // Set before the limits, so the first sample is already judged with it.
    f.engine.setChatterLimit(chatterLimit);
    dvs::AlarmLimits all {};
    all[size_t(kReading)] = limitsFrom(QStringLiteral("hi=60"));
    f.engine.setLimits(all);
    f.seen.clear();
    for (const QString &step : script.split(' ', Qt::SkipEmptyParts))
        f.play(step);
    QCOMPARE(f.seen.join(' '), transitions);
    QCOMPARE(f.engine.status(kReading).chattering, chattering);
    // The state is the last sample's, told or not.
    const bool above = script.section(' ', -1).startsWith(QLatin1String("poll"))
        ? script.section(' ', -2, -2).endsWith(QLatin1String(":61"))
        : script.endsWith(QLatin1String(":61"));
    QCOMPARE(f.engine.status(kReading).condition != dvs::AlarmLevel::None, above);
}

void TestAlarmEngine::raisingRemembersLimitValueAndTime()
{
    Fixture f;
    dvs::AlarmLimits all {};
    all[size_t(kReading)] = limitsFrom(QStringLiteral("hi=60 hihi=70"));
    f.engine.setLimits(all);
    f.sample(1000, 61.5);
    // A higher value at the same level changes neither the value nor the time of raising.
    f.sample(2000, 63);
    // A reference into the engine, so the checks after each later sample see the updated status.
    const dvs::AlarmStatus &s = f.engine.status(kReading);
    QCOMPARE(s.level, dvs::AlarmLevel::Hi);
    QCOMPARE(s.limit, 60.0);
    QCOMPARE(s.valueAtRaising, 61.5);
    QCOMPARE(s.raisedAt, kOrigin.addMSecs(1000));
    // Escalating to hihi replaces the limit, the value and the time of raising.
    f.sample(3000, 72);
    QCOMPARE(s.level, dvs::AlarmLevel::HiHi);
    QCOMPARE(s.limit, 70.0);
    QCOMPARE(s.valueAtRaising, 72.0);
    QCOMPARE(s.raisedAt, kOrigin.addMSecs(3000));
    // Returned: the list still says which limit and when.
    f.sample(4000, 50);
    QCOMPARE(s.state, AlarmState::ReturnedUnacknowledged);
    QCOMPARE(s.level, dvs::AlarmLevel::HiHi);
    QCOMPARE(s.limit, 70.0);
    QCOMPARE(s.condition, dvs::AlarmLevel::None);

    // nowMs is still 4000, so the shelf ends 64,000 ms after the origin.
    f.engine.shelve(kReading, 60'000);
    QCOMPARE(s.shelvedUntil, kOrigin.addMSecs(4000 + 60'000));
}

void TestAlarmEngine::otherReadingsStayQuietAndUnlimitedOnesAreNotJudged()
{
    Fixture f;
    dvs::AlarmLimits all {};
    all[size_t(kReading)] = limitsFrom(QStringLiteral("hi=60"));
    f.engine.setLimits(all);
    f.seen.clear();
    dvs::StatusSample s;
    // Every reading is far above any limit, but only kReading has limits, and its value of 10 is
    // below hi. No transition may come.
    s.values.fill(1e6); // far beyond anything, on every reading
    s.values[size_t(kReading)] = 10;
    // Only the wall time is set, and nowMs stays at 0.
    s.received = kOrigin;
    f.engine.evaluate(s);
    QVERIFY(f.seen.isEmpty());
    for (int i = 0; i < dvs::kAlarmCount; ++i)
        QCOMPARE(f.engine.status(i).state, AlarmState::Normal);
}

void TestAlarmEngine::countsActiveAndUnacknowledged()
{
    Fixture f;
    dvs::AlarmLimits all {};
    // hi=100 on every reading. Only reading 0 latches.
    for (auto &l : all)
        l.hi = 100;
    all[0].latch = true;
    f.engine.setLimits(all);
    dvs::StatusSample s;
    // Readings 0 to 2 are above 100, and reading 3 is below it.
    s.values = {101, 101, 101, 50};
    f.engine.evaluate(s);
    QCOMPARE(f.engine.activeCount(), 3);
    QCOMPARE(f.engine.unacknowledgedCount(), 3);
    // Acknowledging keeps the alarm active but removes it from the unacknowledged count.
    f.engine.acknowledge(1);
    QCOMPARE(f.engine.activeCount(), 3);
    QCOMPARE(f.engine.unacknowledgedCount(), 2);
    s.values.fill(50);
    f.engine.evaluate(s);
    // 0 latched (still counts), 1 acknowledged and gone, 2 returned (listed, not counted).
    QCOMPARE(f.engine.activeCount(), 1);
    // The two unacknowledged alarms are reading 0, latched (LU), and reading 2, returned (RU).
    QCOMPARE(f.engine.unacknowledgedCount(), 2);
}

void TestAlarmEngine::acknowledgeAllTakesEveryUnacknowledged()
{
    Fixture f;
    dvs::AlarmLimits all {};
    // lo=0 on every reading, and -1 puts all of them below it.
    for (auto &l : all)
        l.lo = 0;
    f.engine.setLimits(all);
    dvs::StatusSample s;
    s.values.fill(-1);
    f.engine.evaluate(s);
    // The lost port adds the no-data alarm. The test expects these together to equal kAlarmCount.
    f.engine.setPortLost(true);
    QCOMPARE(f.engine.unacknowledgedCount(), dvs::kAlarmCount);
    // acknowledgeAll returns how many alarms it acknowledged. A second call finds none.
    QCOMPARE(f.engine.acknowledgeAll(), dvs::kAlarmCount);
    QCOMPARE(f.engine.unacknowledgedCount(), 0);
    QCOMPARE(f.engine.acknowledgeAll(), 0);
}

void TestAlarmEngine::limitsRemovedClearAnActiveAlarm()
{
    Fixture f;
    dvs::AlarmLimits all {};
    all[size_t(kReading)] = limitsFrom(QStringLiteral("hi=60"));
    f.engine.setLimits(all);
    f.sample(0, 61);
    f.seen.clear();
    // Removing the limits clears the active alarm straight to N, then reports limits_changed with
    // no level.
    f.engine.setLimits(dvs::AlarmLimits {});
    QCOMPARE(f.seen.join(' '), QStringLiteral("cleared:hi@0>N limits_changed:@0>N"));
    // Without limits, no value is judged.
    f.sample(1000, 1e6);
    QCOMPARE(f.engine.status(kReading).state, AlarmState::Normal);
}

void TestAlarmEngine::changedLimitsJudgeFromTheNextSample()
{
    Fixture f;
    dvs::AlarmLimits all {};
    all[size_t(kReading)] = limitsFrom(QStringLiteral("hi=60"));
    f.engine.setLimits(all);
    f.sample(0, 65);
    f.engine.acknowledge(kReading);
    all[size_t(kReading)] = limitsFrom(QStringLiteral("hi=70"));
    // The new limit shows in the status at once, but no transition comes until the next sample is
    // judged.
    f.engine.setLimits(all);
    QCOMPARE(f.engine.status(kReading).limit, 70.0);
    f.seen.clear();
    f.sample(1000, 65);
    // 65 is inside hi=70, and the alarm was acknowledged, so it clears straight to N.
    QCOMPARE(f.seen.join(' '), QStringLiteral("cleared:hi@1000>N"));
}

void TestAlarmEngine::remoteActionsNameTheirClient()
{
    Fixture f;
    dvs::AlarmLimits all {};
    all[size_t(kReading)] = limitsFrom(QStringLiteral("hi=60"));
    f.engine.setLimits(all);
    f.sample(0, 65);
    // The spy is attached after the raise, so it sees only the acknowledgement.
    QSignalSpy spy(&f.engine, &dvs::AlarmEngine::transition);
    // The second argument names the remote client. The call returns true when it acknowledged.
    QVERIFY(f.engine.acknowledge(kReading, QStringLiteral("mqtt:station-7")));
    QCOMPARE(spy.count(), 1);
    const auto t = spy.at(0).at(0).value<dvs::AlarmTransition>();
    QCOMPARE(t.by, QStringLiteral("mqtt:station-7"));
    QCOMPARE(t.alarm, kReading);
    // The transition carries the reading's last value.
    QCOMPARE(t.value, 65.0);
}

void TestAlarmEngine::followsTheReadingStream()
{
    dvs::ReadingStream stream;
    // A default-constructed engine with its own clock, fed by the stream instead of evaluate.
    dvs::AlarmEngine engine;
    dvs::AlarmLimits all {};
    all[size_t(dvs::StatusField::GratingTemperature)].hi = 20;
    engine.setLimits(all);
    engine.watch(&stream);
    QSignalSpy spy(&engine, &dvs::AlarmEngine::transition);
    QByteArray payload(46, '\0');
    payload[0] = char(0x00);
    payload[1] = char(250); // grating temperature 25.0 ℃ at offset 7
    // The engine judges the sample it takes from the parsed status reply, so one raise is
    // expected.
    stream.feed(dvs::responseFrame(dvs::kStatusQuery, payload));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(engine.status(int(dvs::StatusField::GratingTemperature)).state, AlarmState::ActiveUnacknowledged);
    QCOMPARE(engine.status(int(dvs::StatusField::GratingTemperature)).valueAtRaising, 25.0);
}

QTEST_GUILESS_MAIN(TestAlarmEngine)
#include "tst_alarmengine.moc"
