/*
 * Drives a preset as a state machine on m_step and m_await. apply() resets the run and queues
 * startStep(), which dispatches on the step's kind: set-points go through startSetPoint() and
 * writeNext(), pumps through the client's switchPump, and waits through m_tick and m_deadline.
 * Client answers come through callback() into onCommandResult(), or over the readings stream into
 * onParameters() and onStatus(). A finished step calls nextStep(), which clears the step's state
 * and starts the next one. Every failure, alarm, time-out or stop goes through end(), which bumps
 * m_run, stops the timers, drops the run's connections and emits finished().
 */
#include "presets/presetrunner.h"

#include "alarms/alarmengine.h"
#include "alarms/alarmtypes.h"
#include "device/devicenames.h"
#include "device/readingtable.h"

#include <algorithm>

namespace dvs {

namespace {

using Outcome = PresetReport::Outcome;

// Mismatch becomes ReadBackDiffers; Lost and NotWritten become Lost; NoAnswer, BadAnswer and
// Expired become Silent; every other kind, None included, falls through to NotOpen.
Outcome outcomeOf(const Failure &failure)
{
    switch (failure.kind) {
    case Failure::Mismatch:
        return Outcome::ReadBackDiffers;
    case Failure::Lost:
    case Failure::NotWritten:
        return Outcome::Lost;
    case Failure::NoAnswer:
    case Failure::BadAnswer:
    case Failure::Expired:
        return Outcome::Silent;
    case Failure::None:
    case Failure::BadPortName:
    case Failure::Unavailable:
    case Failure::NoPermission:
    case Failure::CannotOpen:
    case Failure::NotOpen:
        break;
    }
    return Outcome::NotOpen;
}

// Six significant digits: a 1000 ms time-out prints as "1" and 0.25 as "0.25".
QString shortNumber(double value) { return QString::number(value, 'g', 6); }

} // namespace

// Each Outcome has its own name; the empty string is reached only by a value outside the enum.
const char *outcomeName(PresetReport::Outcome outcome)
{
    switch (outcome) {
    case Outcome::Done:
        return "done";
    case Outcome::ReadBackDiffers:
        return "read_back_differs";
    case Outcome::Lost:
        return "lost";
    case Outcome::Silent:
        return "silent";
    case Outcome::NotOpen:
        return "not_open";
    case Outcome::WaitTimedOut:
        return "wait_timed_out";
    case Outcome::Alarm:
        return "alarm";
    case Outcome::Stopped:
        return "stopped";
    }
    return "";
}

PresetRunner::PresetRunner(ModuleClient *client, AlarmEngine *alarms, QObject *parent)
    : QObject(parent)
    , m_client(client)
    , m_alarms(alarms)
{
    // Registered so that the three types can travel as arguments of queued signal connections.
    qRegisterMetaType<dvs::PresetStep>();
    qRegisterMetaType<dvs::PresetProgress>();
    qRegisterMetaType<dvs::PresetReport>();
    // A ramp's rate is its writes' timing: a coarse timer may fire 5 % early.
    for (QTimer *t : {&m_tick, &m_answerTimer, &m_statusAnswer, &m_deadline}) {
        // Each timer is rearmed by hand for its next due time, so an old interval never repeats on
        // its own.
        t->setSingleShot(true);
        t->setTimerType(Qt::PreciseTimer);
    }
    // m_tick serves two purposes, chosen by the step's kind: the next write of a set-point ramp,
    // or a wait's once-a-second progress.
    connect(&m_tick, &QTimer::timeout, this, [this] {
        if (!m_running)
            return;
        const PresetStep &s = step();
        if (s.kind == PresetStep::Kind::SetPoint) {
            writeNext();
            return;
        }
        // A wait: its progress every second, its end on time.
        PresetProgress p;
        p.step = m_step;
        p.stepCount = int(m_preset.steps.size());
        p.kind = s.kind;
        p.elapsedMs = m_waitClock.elapsed();
        emit progress(p);
        // Time left to the wait's end. For example, 2.5 s after 1200 ms leaves 1300, so the next
        // tick comes in 1000 ms and the one after in 300 ms.
        const qint64 left = qint64(s.seconds * 1000) - m_waitClock.elapsed();
        // Only a plain Wait ends on time here; a WaitUntil ends by its reading or by m_deadline,
        // and its tick only reports progress.
        if (s.kind == PresetStep::Kind::Wait && left <= 0) {
            nextStep();
            return;
        }
        m_tick.start(int(std::clamp<qint64>(left, 1, 1000)));
    });
    // Ignored when nothing is awaited, so a time-out left over from an answer that already came
    // does not fail the run.
    connect(&m_answerTimer, &QTimer::timeout, this, [this] {
        if (!m_running || m_await == Await::Nothing)
            return;
        fail({Failure::NoAnswer,
            QStringLiteral("no answer to the parameter query within %1 s")
                .arg(shortNumber(m_answerTimeoutMs / 1000.0))});
    });
    connect(&m_statusAnswer, &QTimer::timeout, this, [this] {
        if (m_running)
            fail({Failure::NoAnswer,
                QStringLiteral("no answer to the status query within %1 s")
                    .arg(shortNumber(m_answerTimeoutMs / 1000.0))});
    });
    // Armed only by a WaitUntil step and stopped by nextStep(), so step() here is always that
    // wait.
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        if (!m_running)
            return;
        const PresetStep &s = step();
        end(Outcome::WaitTimedOut,
            QStringLiteral("%1 did not come within %2..%3 in %4 s")
                .arg(QLatin1String(readingInfo(s.reading).key), shortNumber(s.lo), shortNumber(s.hi),
                    shortNumber(s.seconds)));
    });
    // Unlike the others, m_statusTimer repeats, polling the status at a fixed interval while it is
    // active.
    m_statusTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_statusTimer, &QTimer::timeout, this, &PresetRunner::askStatus);
}

PresetRunner::~PresetRunner()
{
    // These are the stream, client and alarm connections made by apply(), dropped with the runner.
    for (const QMetaObject::Connection &c : qAsConst(m_connections))
        disconnect(c);
}

std::optional<Device> PresetRunner::rampingDevice() const
{
    // Only a set-point step under way counts; during a pump or wait step there is none, even
    // mid-preset.
    if (m_running && step().kind == PresetStep::Kind::SetPoint)
        return step().device;
    return std::nullopt;
}

bool PresetRunner::apply(const Preset &preset)
{
    // Also refused once the client is gone, since m_client is a QPointer.
    if (m_running || preset.steps.isEmpty() || !m_client)
        return false;
    m_running = true;
    // A new run number, so that callbacks and queued calls from earlier runs can recognise
    // themselves and be dropped.
    ++m_run;
    m_preset = preset;
    m_step = 0;
    // A fresh report forgets earlier read-backs, so a ramp in this run never starts from a value
    // seen in an earlier run.
    m_report = PresetReport();
    m_report.stepCount = int(preset.steps.size());
    m_stopAsked = false;
    m_await = Await::Nothing;
    m_retarget.reset();
    m_plan.reset();
    ReadingStream *stream = m_client->readings();
    m_connections = {
        connect(stream, &ReadingStream::parametersReceived, this, &PresetRunner::onParameters),
        connect(stream, &ReadingStream::statusReceived, this, &PresetRunner::onStatus),
        connect(m_client, &ModuleClient::lost, this, [this](const Failure &f) { fail(f); }),
        connect(m_client, &ModuleClient::silent, this,
            [this](const Failure &f) {
                // The silent signal may carry no failure; NoAnswer is put in its place so the
                // outcome is Silent rather than the NotOpen that Failure::None maps to.
                fail(f.failed() ? f : Failure {Failure::NoAnswer, QStringLiteral("the module fell silent")});
            }),
        connect(m_client, &ModuleClient::closed, this,
            [this] {
                fail({Failure::NotOpen, QStringLiteral("the port was closed")});
            }),
    };
    // The alarm rule and the run-wide status polling apply only with an engine; the polled status
    // reaches the engine through the stream.
    if (m_alarms) {
        m_connections.append(connect(m_alarms, &AlarmEngine::transition, this, &PresetRunner::onAlarm));
        if (m_statusIntervalMs > 0)
            m_statusTimer.start(m_statusIntervalMs);
    }
    // From the event loop: finished() never comes before apply() returns,
    // even when every step ends at once (pumps with a client that waits for
    // nothing, a closed port).
    QMetaObject::invokeMethod(
        this,
        [this, run = m_run] {
            // Checks its own run number, so if this run ended and another began before the event
            // loop got here, no step is started twice.
            if (m_running && m_run == run)
                startStep();
        },
        Qt::QueuedConnection);
    return true;
}

bool PresetRunner::rampTo(Device device, quint16 milliamps, double rate)
{
    // With no run under way, a one-step preset with an empty name and description.
    if (!m_running)
        return apply(Preset {QString(), QString(), {PresetStep::setPoint(device, milliamps, rate)}});
    // A new target is taken only by the set-point step of the same device.
    if (step().kind != PresetStep::Kind::SetPoint || step().device != device)
        return false;
    // The step itself is replaced, so onSetPoints(), answering a start query, plans toward the new
    // target and rate.
    m_preset.steps.replace(m_step, PresetStep::setPoint(device, milliamps, rate));
    // A write is in flight: the new target waits for its read-back, so the new plan starts where
    // the device really stands.
    if (m_await == Await::ReadBack) {
        m_retarget = std::make_pair(milliamps, rate);
        return true;
    }
    if (!m_plan)
        return true; // not begun, or asking where it stands: it begins toward the new target
    m_tick.stop();
    // The new plan starts from the last read-back; without one it falls back to the target itself,
    // which is an immediate jump.
    m_plan = RampPlan(m_report.readBack[size_t(device)].value_or(milliamps), milliamps, rate);
    m_planClock.start();
    writeNext();
    return true;
}

void PresetRunner::stop()
{
    if (!m_running)
        return;
    // While a write or a pump command is in flight, where the device stands is unknown; the flag
    // is honoured in onSetPoints() or startStep().
    if (m_await == Await::ReadBack || m_await == Await::Pump) {
        m_stopAsked = true; // where the device stands is known once the write in flight is read back
        return;
    }
    // Otherwise the run ends at once: during a wait, or while the starting set-points are asked
    // for, before anything is written.
    end(Outcome::Stopped, QStringLiteral("stopped by the operator"));
}

void PresetRunner::startStep()
{
    if (!m_running)
        return;
    // A stop asked for while a pump command was in flight lands here through nextStep().
    if (m_stopAsked) {
        end(Outcome::Stopped, QStringLiteral("stopped by the operator"));
        return;
    }
    // Past the last step: every step applied.
    if (m_step >= m_preset.steps.size()) {
        end(Outcome::Done, QStringLiteral("applied"));
        return;
    }
    const PresetStep &s = step();
    emit stepStarted(m_step, s);
    if (!m_running)
        return; // a receiver stopped the run
    switch (s.kind) {
    case PresetStep::Kind::SetPoint:
        startSetPoint();
        return;
    case PresetStep::Kind::Pump:
        m_await = Await::Pump;
        // The answer reaches onCommandResult() under Await::Pump.
        m_client->switchPump(s.device, s.on, callback(&PresetRunner::onCommandResult));
        return;
    case PresetStep::Kind::Wait:
        m_waitClock.start();
        // The first tick comes at the wait's length or 1 s, whichever is shorter, and after at
        // least 1 ms. A 0.3 s wait ends at its first tick, at 300 ms.
        m_tick.start(int(std::clamp<qint64>(qint64(s.seconds * 1000), 1, 1000)));
        return;
    case PresetStep::Kind::WaitUntil:
        m_waitClock.start();
        m_tick.start(1000);
        // The deadline ends the step with WaitTimedOut; the one-second tick only reports progress.
        m_deadline.start(int(s.seconds * 1000));
        // Starts polling unless run-wide polling already runs, using the default 250 ms when the
        // interval is 0.
        if (!m_statusTimer.isActive())
            m_statusTimer.start(m_statusIntervalMs > 0 ? m_statusIntervalMs : kDefaultStatusIntervalMs);
        // Asks once right away instead of after the first interval.
        askStatus();
        return;
    }
}

void PresetRunner::nextStep()
{
    m_tick.stop();
    m_deadline.stop();
    m_plan.reset();
    m_retarget.reset();
    m_await = Await::Nothing;
    // Read before m_step moves on: polling started for this wait stops unless run-wide polling
    // (alarms and an interval above 0) still needs it.
    if (step().kind == PresetStep::Kind::WaitUntil && !(m_alarms && m_statusIntervalMs > 0))
        m_statusTimer.stop();
    ++m_step;
    // stepsDone counts the steps completed from the first, so the step index and the count
    // coincide.
    m_report.stepsDone = m_step;
    startStep();
}

void PresetRunner::startSetPoint()
{
    const PresetStep &s = step();
    const double rate = s.rate.value_or(m_defaultRate);
    const std::optional<quint16> known = m_report.readBack[size_t(s.device)];
    // A ramp needs a starting point, so the set-points are asked for first. A jump (rate 0) needs
    // none: the plan goes from the target to the target.
    if (rate > 0 && !known) {
        // A ramp begins where the device stands: asked for first.
        m_await = Await::SetPoints;
        m_client->requestParameters(callback(&PresetRunner::onCommandResult));
        return;
    }
    // A device already read back in this run ramps from there. For example, from 100 to 300 at 50
    // mA/s takes 4 s.
    m_plan = RampPlan(known.value_or(s.milliamps), s.milliamps, rate);
    m_planClock.start();
    // Minus one period, so the first write is not held back by the period check.
    m_lastWriteMs = -m_stepPeriodMs;
    writeNext();
}

void PresetRunner::writeNext()
{
    if (!m_running || !m_plan)
        return;
    const PresetStep &s = step();
    const std::optional<quint16> current = m_report.readBack[size_t(s.device)];
    const qint64 now = m_planClock.elapsed();
    // With a read-back, nextValue() caps the step from the current value; without one, valueAt()
    // gives the value due.
    const quint16 due = current ? m_plan->nextValue(*current, now, m_stepPeriodMs) : m_plan->valueAt(now);
    // Nothing new to write yet, so sleep until the next milliamp is due. For example, from 100 to
    // 110 at 2 mA/s, with 101 read back at 520 ms, 102 is due at 1000 ms, 480 ms later.
    if (current && due == *current && due != m_plan->to()) {
        const quint16 next = m_plan->to() > *current ? quint16(*current + 1) : quint16(*current - 1);
        m_tick.start(int(std::max<qint64>(1, m_plan->timeOf(next) - now)));
        return;
    }
    // At most one write per step period; waits out the rest of the period.
    if (current && now - m_lastWriteMs < m_stepPeriodMs) {
        m_tick.start(int(m_lastWriteMs + m_stepPeriodMs - now));
        return;
    }
    m_lastWriteMs = now;
    // Kept so that onSetPoints() can compare it with the read-back.
    m_written = due;
    m_await = Await::ReadBack;
    m_client->setCurrent(s.device, due, true, callback(&PresetRunner::onCommandResult));
}

ModuleClient::Done PresetRunner::callback(void (PresetRunner::*handler)(const CommandResult &))
{
    // The runner may be destroyed before the client answers; the QPointer turns that into a
    // dropped result.
    QPointer<PresetRunner> self(this);
    const quint64 run = m_run;
    return [self, run, handler](const CommandResult &result) {
        // Runs the handler only for the run that asked, still under way.
        if (self && self->m_running && self->m_run == run)
            (self.data()->*handler)(result);
    };
}

void PresetRunner::onCommandResult(const CommandResult &result)
{
    // A result that comes when nothing is awaited, such as a late answer after a stop, is dropped.
    if (m_await == Await::Nothing)
        return;
    // Recorded before the failure check, so even a mismatch leaves the report showing where the
    // device stands; pump answers are not taken as set-points.
    if (result.hasSetPoints && m_await != Await::Pump) {
        // A read-back that differs still tells where the device stands.
        const Device d = step().device;
        m_report.readBack[size_t(d)] = result.setPoints.setPoints[size_t(d)];
    }
    if (result.failure.failed()) {
        // fail() uses the read-back just stored when it words a Mismatch.
        fail(result.failure);
        return;
    }
    switch (m_await) {
    case Await::Nothing:
        return;
    case Await::Pump: {
        const PresetStep &s = step();
        m_report.pumps[size_t(s.device)] = s.on;
        PresetProgress p;
        p.step = m_step;
        p.stepCount = int(m_preset.steps.size());
        p.kind = s.kind;
        p.device = s.device;
        p.on = s.on;
        emit progress(p);
        // A receiver of progress may have ended the run.
        if (m_running)
            nextStep();
        return;
    }
    case Await::SetPoints:
    case Await::ReadBack:
        if (result.hasSetPoints) {
            onSetPoints(result.setPoints.setPoints);
            return;
        }
        // The client waits for no answer: it comes on the readings stream.
        m_answerTimer.start(m_answerTimeoutMs);
        return;
    }
}

void PresetRunner::onParameters(const ParameterSample &sample)
{
    if (!m_answerTimer.isActive())
        return; // the client hands its answer over itself, or none is awaited
    // Stopped so its time-out does not fail the run after the answer has come.
    m_answerTimer.stop();
    onSetPoints(sample.setPoints);
}

void PresetRunner::onSetPoints(const SetPoints &setPoints)
{
    const PresetStep &s = step();
    const quint16 value = setPoints[size_t(s.device)];
    m_report.readBack[size_t(s.device)] = value;
    // The answer to the starting query: the ramp is planned from the actual value.
    if (m_await == Await::SetPoints) {
        m_await = Await::Nothing;
        m_plan = RampPlan(value, s.milliamps, s.rate.value_or(m_defaultRate));
        m_planClock.start();
        m_lastWriteMs = -m_stepPeriodMs;
        writeNext();
        return;
    }
    m_await = Await::Nothing;
    // Any difference ends the run at once, and nothing more is written.
    if (value != m_written) {
        end(Outcome::ReadBackDiffers,
            QStringLiteral("the %1 set-point reads %2 after writing %3")
                .arg(deviceName(s.device))
                .arg(value)
                .arg(m_written),
            {Failure::Mismatch, QString()});
        return;
    }
    PresetProgress p;
    p.step = m_step;
    p.stepCount = int(m_preset.steps.size());
    p.kind = s.kind;
    p.device = s.device;
    p.target = m_plan->to();
    p.written = m_written;
    p.readBack = value;
    emit progress(p);
    // A receiver of progress may have ended the run.
    if (!m_running)
        return;
    // A stop that came while the write was in flight: the device stays at the value just read
    // back.
    if (m_stopAsked) {
        end(Outcome::Stopped, QStringLiteral("stopped by the operator"));
        return;
    }
    // The new target from rampTo(), planned from the value just read back, with the period
    // restarted.
    if (m_retarget) {
        m_plan = RampPlan(value, m_retarget->first, m_retarget->second);
        m_planClock.start();
        m_lastWriteMs = -m_stepPeriodMs;
        m_retarget.reset();
    }
    // The target is read back, so the step is done; otherwise the ramp writes on.
    if (value == m_plan->to()) {
        nextStep();
        return;
    }
    writeNext();
}

void PresetRunner::askStatus()
{
    // One status query at a time. The flag clears in onStatus() or on a failure.
    if (!m_running || m_statusAsked)
        return;
    m_statusAsked = true;
    QPointer<PresetRunner> self(this);
    const quint64 run = m_run;
    m_client->requestStatus([self, run](const CommandResult &result) {
        if (!self || !self->m_running || self->m_run != run)
            return;
        if (result.failure.failed()) {
            self->m_statusAsked = false;
            self->fail(result.failure);
            return;
        }
        // The status came with the result; onStatus() has already cleared the flag and stopped the
        // time-out.
        if (result.hasStatus)
            return; // onStatus has seen it on the stream
        // The client waits for no answer: the status is awaited on the stream, with the runner's
        // own time-out.
        if (!self->m_statusAnswer.isActive())
            self->m_statusAnswer.start(self->m_answerTimeoutMs);
    });
}

void PresetRunner::onStatus(const StatusSample &sample)
{
    // Any status on the stream clears the pending query, even one that another user of the client
    // asked for.
    m_statusAsked = false;
    m_statusAnswer.stop();
    if (!m_running || m_step >= m_preset.steps.size())
        return;
    const PresetStep &s = step();
    // During the other steps the status only feeds the alarm engine.
    if (s.kind != PresetStep::Kind::WaitUntil)
        return;
    const double value = sample.values[size_t(s.reading)];
    PresetProgress p;
    p.step = m_step;
    p.stepCount = int(m_preset.steps.size());
    p.kind = s.kind;
    p.reading = value;
    p.elapsedMs = m_waitClock.elapsed();
    emit progress(p);
    // The range includes both ends: with lo 20 and hi 25, both 20 and 25 end the wait.
    if (m_running && value >= s.lo && value <= s.hi)
        nextStep();
}

void PresetRunner::onAlarm(const AlarmTransition &t)
{
    // Only a Raised or Escalated transition at a level of Alarm severity ends the run; clears and
    // lesser levels are ignored.
    if (!m_running || (t.event != AlarmEvent::Raised && t.event != AlarmEvent::Escalated) ||
        severity(t.level) != AlarmSeverity::Alarm)
        return;
    m_report.alarm = t.alarm;
    end(Outcome::Alarm,
        QStringLiteral("the alarm %1 (%2) was raised").arg(QLatin1String(alarmKey(t.alarm)), levelName(t.level)));
}

void PresetRunner::fail(const Failure &failure)
{
    if (!m_running)
        return;
    QString reason = failure.reason;
    // When a read-back is known, the client's wording is replaced with one that names the device
    // and both values.
    if (failure.kind == Failure::Mismatch && m_report.readBack[size_t(step().device)])
        reason = QStringLiteral("the %1 set-point reads %2 after writing %3")
                     .arg(deviceName(step().device))
                     .arg(*m_report.readBack[size_t(step().device)])
                     .arg(m_written);
    end(outcomeOf(failure), reason, failure);
}

void PresetRunner::end(PresetReport::Outcome outcome, const QString &reason, const Failure &failure)
{
    // Because of this guard, finished() comes once per run, even when several failures arrive one
    // after another.
    if (!m_running)
        return;
    m_running = false;
    // Bumping the run number makes pending callbacks and the queued start of this run do nothing.
    ++m_run;
    for (QTimer *t : {&m_tick, &m_answerTimer, &m_statusTimer, &m_statusAnswer, &m_deadline})
        t->stop();
    for (const QMetaObject::Connection &c : qAsConst(m_connections))
        disconnect(c);
    m_connections.clear();
    m_await = Await::Nothing;
    m_statusAsked = false;
    m_plan.reset();
    m_retarget.reset();
    m_report.outcome = outcome;
    m_report.reason = reason;
    m_report.failure = failure;
    // On Done every step counts; otherwise m_step is the index of the unfinished step, which is
    // also the number completed before it.
    m_report.stepsDone = outcome == Outcome::Done ? int(m_preset.steps.size()) : m_step;
    m_report.step = outcome == Outcome::Done ? -1 : m_step;
    emit finished(m_report);
}

} // namespace dvs

#include "moc_presetrunner.cpp"
