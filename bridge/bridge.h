// One module on the broker: the composition of the module link, the MQTT
// client, the queues of messages that must arrive (readings, alarm
// transitions), the alarm engine and its journal. It publishes the retained
// status, meta, set-points and active alarms on every connection, the
// readings (a window of frames per message, or every frame) and every alarm
// transition, answers remote commands on the requester's response topic and
// journals them. A preset (cmd/apply) runs one at a time; while it runs, the
// commands that would move the same set-points and pumps are refused.
#pragma once

#include "alarms/alarmlimits.h"
#include "bridge/credentials.h"
#include "bridge/mqttclient.h"
#include "bridge/options.h"
#include "bridge/readingswindow.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTimer>

#include <optional>

namespace dvs {

class AlarmEngine;
class BridgeMetrics;
class AlarmJournal;
struct AlarmTransition;
class ModuleLink;
class OutgoingQueue;
class WakeupPacer;
struct CommandRequest;
class PresetRunner;
struct PresetProgress;
struct PresetReport;

class Bridge : public QObject
{
    Q_OBJECT

public:
    Bridge(const BridgeOptions &options, const Credentials &credentials, const AlarmLimits &limits,
        QObject *parent = nullptr);

    void start();
    // New limits (a reload on SIGHUP); the alarms are judged by them from the next frame.
    void setLimits(const AlarmLimits &limits);
    // What the client writes during a pass of the pacer leaves together when
    // the pass ends.
    void gatherWrites(WakeupPacer *pacer);
    // Feeds the metrics from the module link, the alarms, the client and the
    // queue, and counts the remote commands by result.
    void exportMetrics(BridgeMetrics *metrics);
    // Logs the reason, publishes "offline", waits briefly for the broker to
    // take it, then disconnects and emits finished(0).
    void stop(const QString &reason);

signals:
    // The bridge ends: 0 after stop(), else the broker refused it before it
    // was ever connected (wrong CA, wrong password) and trying again is no use.
    void finished(int exitStatus);

private:
    void onConnected();
    void onDisconnected(MqttClient::Refusal why, const QString &reason);
    void onStatus(const StatusSample &sample);
    void onSetPoints(const ParameterSample &sample);
    void flushReadings();
    void publishStatus();
    void publishRetained(const QString &subtopic, const QByteArray &payload);
    void onMessage(const MqttMessage &message);
    // Empty when the action was taken on at least one alarm, else why not.
    QString actOnAlarms(const struct CommandRequest &request, const QString &user);
    void reply(const MqttMessage &request, const QString &result, const QString &command, const QString &reason,
        const struct CommandResult *details = nullptr);
    void record(const MqttMessage &request, const QString &user, const QString &what, const QString &result,
        const QString &reason);
    void applyPreset(const MqttMessage &message, const QString &user, const CommandRequest &request);
    void stopPreset(const MqttMessage &message, const QString &user, const QString &what);
    void onPresetProgress(const PresetProgress &progress);
    void onPresetFinished(const PresetReport &report);
    void publishReply(const MqttMessage &request, const QByteArray &payload);
    // The presets of the folder that read, by name, for meta.
    QStringList presetNames() const;
    void publishDropped();
    void onOverflow(OutgoingQueue *queue);
    void onRefused(const QString &topic, int reasonCode);
    void logRefusals();
    void onAlarmTransition(const AlarmTransition &transition);
    void scheduleActiveAlarms();
    void publishActiveAlarms();

    BridgeOptions m_options;
    QString m_readingsTopic;
    MqttClient *m_client;
    OutgoingQueue *m_queue;      // readings messages
    OutgoingQueue *m_alarmQueue; // alarm transitions: a flood of them never crowds out the readings
    ModuleLink *m_module;
    AlarmEngine *m_alarms;
    AlarmJournal *m_journal;
    ReadingsWindow m_window;
    QTimer m_windowTimer;
    qint64 m_windowStartMs = -1;
    qint64 m_sequence = 0;
    bool m_everConnected = false;
    bool m_haveSetPoints = false;
    enum class ModuleState { Unknown, Answering, Lost };
    ModuleState m_moduleState = ModuleState::Unknown; // nothing said of the module before it answered or failed to
    QTimer m_activeTimer;                             // the least time between two alarms/active snapshots
    bool m_activePending = false;
    QTimer m_droppedTimer;
    bool m_readingsOverflowLogged = false;
    bool m_alarmsOverflowLogged = false;
    QTimer m_refusalTimer;
    QHash<QString, qint64> m_refusals; // refused since the topic's last line in the log
    ParameterSample m_setPoints;
    QString m_lastDisconnectReason;
    int m_offlineMessageId = -1;
    bool m_stopping = false;
    BridgeMetrics *m_metrics = nullptr;

    // A remote request kept until its answer: the preset's cmd/apply, the cmd/stops that wait for its end.
    struct Pending {
        MqttMessage message;
        QString user;
        QString what;
    };
    PresetRunner *m_presets = nullptr;
    std::optional<Pending> m_applying;
    int m_stepCount = 0;
    QList<Pending> m_stops;
    QString m_stepAction; // the step under way, in words
    QElapsedTimer m_progressClock;
};

} // namespace dvs
