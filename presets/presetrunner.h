// Brings a module to a preset, step by step, through the module client: a
// set-point written (ramped at its rate, a write at most every step period)
// and every written value read back before the next; a pump switched; a wait
// for a time or until a reading is within a range. It stops at once, and
// writes nothing more, when a value reads back other than written, the
// module is lost or falls silent, an alarm of the `alarm` severity (lolo,
// hihi, no data) is raised while it runs, or the operator asks: every device
// stays at the last value read back, never sent back to where it was. What
// was applied and what was not is told in the report.
//
// It works with every client policy. A client that waits for answers (dvs-ctl,
// the bridge) hands back the set-points read back with the command's result;
// one that does not (the panel: a command is done once written) has the
// answer come on the readings stream, which the runner awaits with its own
// time-out. The runner adds its own queries (the read-backs, the status of a
// wait); it changes nothing of the traffic of the client's other users.
#pragma once

#include "client/moduleclient.h"
#include "presets/preset.h"
#include "presets/rampplan.h"

#include <QElapsedTimer>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <array>
#include <optional>
#include <utility>

namespace dvs {

class AlarmEngine;
struct AlarmTransition;

// Where a run stands after a write read back, a pump switched, or a reading
// seen during a wait.
struct PresetProgress {
    int step = 0;      // index in the preset's steps (0 for rampTo)
    int stepCount = 1; // the preset's steps (1 for rampTo)
    PresetStep::Kind kind = PresetStep::Kind::SetPoint;
    Device device = Device::Laser;
    quint16 target = 0;       // SetPoint: where the step is going
    quint16 written = 0;      // SetPoint: the value just written
    quint16 readBack = 0;     // SetPoint: what the module read back (equal to written, or the run stops)
    bool on = false;          // Pump
    double reading = qQNaN(); // WaitUntil: the reading's latest value
    qint64 elapsedMs = 0;     // Wait, WaitUntil: since the wait began
};

struct PresetReport {
    enum class Outcome {
        Done,            // every step applied
        ReadBackDiffers, // a set-point read back other than written
        Lost,            // the module's port went away
        Silent,          // no answer (a read-back or a wait's status)
        NotOpen,         // the port was not open, or was closed by the operator
        WaitTimedOut,    // the reading did not come within its range in time
        Alarm,           // an alarm of the `alarm` severity was raised
        Stopped          // the operator's stop
    };
    Outcome outcome = Outcome::Done;
    QString reason;    // one line: what happened, in the log's words
    int step = -1;     // the step that did not complete; -1 when Done
    int stepsDone = 0; // steps completed, from the first
    int stepCount = 0;
    // Each device's last value read back during the run (where it stands
    // now), unset for a device the run did not touch or could not read.
    std::array<std::optional<quint16>, kDeviceCount> readBack {};
    // Each pump as the run switched it; unset where it did not.
    std::array<std::optional<bool>, kDeviceCount> pumps {};
    int alarm = -1;  // Alarm: the alarm's index (a StatusField's or kNoDataAlarm)
    Failure failure; // the client's failure, where one ended the run

    bool done() const { return outcome == Outcome::Done; }
};

// "done", "read_back_differs", "lost", "silent", "not_open",
// "wait_timed_out", "alarm", "stopped": for JSON, logs and payloads.
const char *outcomeName(PresetReport::Outcome outcome);

class PresetRunner : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultStepPeriodMs = 100;
    static constexpr int kDefaultAnswerTimeoutMs = 1000;
    static constexpr int kDefaultStatusIntervalMs = 250;

    // `alarms`, when given, is watched for the alarm rule while a run lasts;
    // it must be fed the readings by its owner (the runner's own status
    // queries reach it through the stream when it watches the client's).
    explicit PresetRunner(ModuleClient *client, AlarmEngine *alarms = nullptr, QObject *parent = nullptr);
    ~PresetRunner() override;

    // The rate of a set-point step that names none, in mA/s; 0 (the
    // default): no ramp.
    void setDefaultRate(double maPerS) { m_defaultRate = maPerS; }
    double defaultRate() const { return m_defaultRate; }
    // The shortest time between two writes of a ramp.
    void setStepPeriodMs(int ms) { m_stepPeriodMs = ms; }
    // How long a read-back is awaited on the readings stream, when the
    // client itself waits for no answer.
    void setAnswerTimeoutMs(int ms) { m_answerTimeoutMs = ms; }
    // How often the status is asked for during a run with alarms and during
    // a wait until a reading; 0: never during the run as a whole (someone
    // else polls), a wait until a reading still asks.
    void setStatusIntervalMs(int ms) { m_statusIntervalMs = ms; }

    bool isRunning() const { return m_running; }
    // The device whose set-point is moving now, if any.
    std::optional<Device> rampingDevice() const;

    // Starts applying the preset; false (nothing sent) while a run lasts or
    // when the preset has no steps. finished() comes later, always once.
    bool apply(const Preset &preset);
    // Moves a device's set-point to `milliamps` at `rate` mA/s (0: at once),
    // as a run of one step. While that device's set-point is moving (in a
    // preset or an earlier rampTo) the move takes the new target instead:
    // from the last value read back, at the new rate, neither begun again
    // from where the old one began nor jumping to the target. False when
    // another run lasts that is not moving this device.
    bool rampTo(Device device, quint16 milliamps, double rate);
    // The operator's stop: once the write in flight, if any, is read back,
    // finished() with Stopped. Nothing when no run lasts.
    void stop();

signals:
    void stepStarted(int step, const dvs::PresetStep &presetStep);
    void progress(const dvs::PresetProgress &progress);
    void finished(const dvs::PresetReport &report);

private:
    // What the step under way waits for.
    enum class Await {
        Nothing,
        SetPoints, // the set-points, before a ramp begins (where it begins)
        ReadBack,  // a written set-point's read-back
        Pump       // a pump command to be written
    };

    void startStep();
    void nextStep();
    void startSetPoint();
    void writeNext();
    void onCommandResult(const CommandResult &result);
    void onSetPoints(const SetPoints &setPoints);
    void onParameters(const ParameterSample &sample);
    void onStatus(const StatusSample &sample);
    void askStatus();
    void onAlarm(const AlarmTransition &transition);
    void fail(const Failure &failure);
    void end(PresetReport::Outcome outcome, const QString &reason, const Failure &failure = {});
    const PresetStep &step() const { return m_preset.steps.at(m_step); }
    // The client's callback for the run under way: a result that comes after
    // the run ended (or the runner went) is dropped.
    ModuleClient::Done callback(void (PresetRunner::*handler)(const CommandResult &));

    QPointer<ModuleClient> m_client;
    QPointer<AlarmEngine> m_alarms;
    double m_defaultRate = 0;
    int m_stepPeriodMs = kDefaultStepPeriodMs;
    int m_answerTimeoutMs = kDefaultAnswerTimeoutMs;
    int m_statusIntervalMs = kDefaultStatusIntervalMs;

    bool m_running = false;
    quint64 m_run = 0; // counts runs, so that a late callback knows its own
    Preset m_preset;
    int m_step = 0;
    PresetReport m_report;
    Await m_await = Await::Nothing;
    bool m_stopAsked = false; // the operator's stop, kept until the write in flight is read back
    // The set-point step under way: its ramp, since when, the last write.
    std::optional<RampPlan> m_plan;
    QElapsedTimer m_planClock;
    qint64 m_lastWriteMs = 0;
    quint16 m_written = 0;
    // A new target that came while a write was in flight: taken over from
    // that write's read-back.
    std::optional<std::pair<quint16, double>> m_retarget;
    QElapsedTimer m_waitClock;
    bool m_statusAsked = false;
    QTimer m_tick;         // the next write of a ramp, a wait's progress and end
    QTimer m_answerTimer;  // an answer awaited on the readings stream
    QTimer m_statusTimer;  // the status during a run with alarms or a wait for a reading
    QTimer m_statusAnswer; // a status awaited on the stream
    QTimer m_deadline;     // a wait's time-out
    QVector<QMetaObject::Connection> m_connections;
};

} // namespace dvs

Q_DECLARE_METATYPE(dvs::PresetStep)
Q_DECLARE_METATYPE(dvs::PresetProgress)
Q_DECLARE_METATYPE(dvs::PresetReport)
