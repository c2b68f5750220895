#include "bridge/bridge.h"

#include "alarms/alarmengine.h"
#include "alarms/alarmjournal.h"
#include "alarms/alarmjson.h"
#include "bridge/bridgemetrics.h"
#include "bridge/commandrequest.h"
#include "bridge/exitstatus.h"
#include "bridge/modulelink.h"
#include "bridge/outgoingqueue.h"
#include "bridge/payloads.h"
#include "console/logtext.h"
#include "console/wakeuppacer.h"
#include "device/isotime.h"
#include "presets/presetdirectory.h"
#include "presets/presetrunner.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

#include <cstdio>

namespace dvs {

namespace {

constexpr int kStopWaitMs = 2000;
// The retained list of active alarms at most four times a second, the
// latest state each time: under chattering alarms a snapshot per transition
// would take the connection from the readings.
constexpr int kActiveAlarmsEveryMs = 250;
// While the broker is connected, what had to be dropped is said within a second.
constexpr int kDroppedEveryMs = 1000;
// A refusing ACL is logged once per topic per interval, with a count: a line
// per refused message would trip the journal's rate limit and lose the
// command lines with it.
constexpr int kRefusalLogEveryMs = 10000;
// Below Mosquitto's default receive maximum (20): a readings message finds
// the connection free however many transitions wait.
constexpr int kAlarmsInFlight = 64;
// A ramp reads back a value every tenth of a second; its requester is told
// at most four times a second, and of every step's start and end.
constexpr int kPresetProgressEveryMs = 250;

const QString kOnline = QStringLiteral("online"), kOffline = QStringLiteral("offline"),
              kModuleLost = QStringLiteral("module-lost");

} // namespace

Bridge::Bridge(const BridgeOptions &options, const Credentials &credentials, const AlarmLimits &limits, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_readingsTopic(options.topicBase() + QStringLiteral("readings"))
    , m_client(new MqttClient(this))
    , m_queue(new OutgoingQueue(m_client, options.queueLimit, this))
    , m_alarmQueue(new OutgoingQueue(m_client, options.queueLimit, this, kAlarmsInFlight))
    , m_module(new ModuleLink(
          options.port, options.listen ? 0 : options.intervalMs, options.timeoutMs, options.retries, this))
    , m_alarms(new AlarmEngine(this))
    , m_journal(new AlarmJournal(
          options.journalFolder.isEmpty() ? AlarmJournal::defaultFolder() : options.journalFolder, this))
{
    MqttSettings s;
    s.host = options.broker.host;
    s.port = options.broker.port;
    s.tls = options.broker.tls;
    s.caFile = options.caFile;
    s.certFile = options.certFile;
    s.keyFile = options.keyFile;
    s.username = credentials.username;
    s.password = credentials.password;
    s.clientId = QStringLiteral("dvs-bridge-%1-%2").arg(options.site, options.module);
    s.willTopic = options.topicBase() + QStringLiteral("status");
    s.willPayload = kOffline.toUtf8();
    m_client->setSettings(s);

    connect(m_client, &MqttClient::connected, this, &Bridge::onConnected);
    connect(m_client, &MqttClient::disconnected, this, &Bridge::onDisconnected);
    connect(m_client, &MqttClient::messageReceived, this, &Bridge::onMessage);
    connect(m_client, &MqttClient::published, this, [this](int id, int reasonCode) {
        if (id == m_offlineMessageId && m_stopping) {
            m_client->stop();
            emit finished(kExitOk);
        }
        Q_UNUSED(reasonCode)
    });
    for (OutgoingQueue *q : {m_queue, m_alarmQueue}) {
        connect(q, &OutgoingQueue::refused, this, &Bridge::onRefused);
        connect(q, &OutgoingQueue::overflowed, this, [this, q] { onOverflow(q); });
    }
    m_refusalTimer.setInterval(kRefusalLogEveryMs);
    connect(&m_refusalTimer, &QTimer::timeout, this, &Bridge::logRefusals);
    m_droppedTimer.setSingleShot(true);
    connect(&m_droppedTimer, &QTimer::timeout, this, &Bridge::publishDropped);
    m_activeTimer.setSingleShot(true);
    connect(&m_activeTimer, &QTimer::timeout, this, [this] {
        if (!m_activePending)
            return;
        m_activePending = false;
        publishActiveAlarms();
        m_activeTimer.start(kActiveAlarmsEveryMs);
    });

    // The alarms judge every status frame; the module's no-data alarm stands
    // while the module is lost (its port gone, or no answer after the retries).
    m_alarms->setChatterLimit(m_options.chatterLimit);
    m_alarms->setLimits(limits);
    m_journal->watch(m_alarms);
    connect(m_module, &ModuleLink::statusReceived, m_alarms, &AlarmEngine::evaluate);
    connect(m_alarms, &AlarmEngine::transition, this, &Bridge::onAlarmTransition);
    connect(m_journal, &AlarmJournal::failed, this,
        [](const QString &reason) { qWarning().noquote() << QStringLiteral("the journal: %1").arg(reason); });
    connect(m_journal, &AlarmJournal::full, this, [](const QString &path, qint64 maxBytes) {
        qWarning().noquote() << QStringLiteral("the journal: %1 reached the day's bound of %2 bytes; "
                                               "the day's further rows are dropped")
                                    .arg(path)
                                    .arg(maxBytes);
    });

    connect(m_module, &ModuleLink::statusReceived, this, &Bridge::onStatus);
    connect(m_module, &ModuleLink::setPointsReceived, this, &Bridge::onSetPoints);
    connect(m_module, &ModuleLink::answering, this, [this] {
        qInfo().noquote() << QStringLiteral("%1: the module answers").arg(m_options.port);
        m_moduleState = ModuleState::Answering;
        m_alarms->setPortLost(false);
        publishStatus();
    });
    connect(m_module, &ModuleLink::silent, this, [this](const QString &reason) {
        qWarning().noquote() << QStringLiteral("%1: module lost: %2").arg(m_options.port, reason);
        flushReadings();
        m_moduleState = ModuleState::Lost;
        m_alarms->setPortLost(true);
        publishStatus();
    });

    m_windowTimer.setSingleShot(true);
    connect(&m_windowTimer, &QTimer::timeout, this, &Bridge::flushReadings);

    // The runner takes its turns in the module client's queue beside the
    // polls and the remote queries; the alarms it watches are the bridge's.
    m_presets = new PresetRunner(m_module->client(), m_alarms, this);
    m_presets->setDefaultRate(options.rampRate);
    connect(m_presets, &PresetRunner::stepStarted, this, [this](int step, const PresetStep &presetStep) {
        m_stepAction = describeStep(presetStep);
        if (m_applying)
            publishReply(m_applying->message, presetProgressPayload(m_applying->what, m_stepAction, step, m_stepCount));
        m_progressClock.start();
    });
    connect(m_presets, &PresetRunner::progress, this, &Bridge::onPresetProgress);
    connect(m_presets, &PresetRunner::finished, this, &Bridge::onPresetFinished);
}

void Bridge::gatherWrites(WakeupPacer *pacer)
{
    connect(pacer, &WakeupPacer::aboutToPause, this, [this] { m_client->holdWrites(false); });
    connect(pacer, &WakeupPacer::resumed, this, [this] { m_client->holdWrites(true); });
}

void Bridge::exportMetrics(BridgeMetrics *metrics)
{
    m_metrics = metrics;
    metrics->watchAlarms(m_alarms);
    connect(m_module, &ModuleLink::statusReceived, metrics, &BridgeMetrics::addStatus);
    connect(m_module, &ModuleLink::setPointsReceived, metrics, &BridgeMetrics::setSetPoints);
    connect(m_module, &ModuleLink::answering, metrics, [metrics] { metrics->setModuleOnline(true); });
    connect(m_module, &ModuleLink::silent, metrics, [metrics] { metrics->setModuleOnline(false); });
    connect(m_client, &MqttClient::connected, metrics, [metrics] { metrics->setBrokerConnected(true); });
    connect(m_client, &MqttClient::disconnected, metrics, [metrics] { metrics->setBrokerConnected(false); });
    connect(m_client, &MqttClient::published, metrics, [metrics](int, int rc) { metrics->countPublished(rc); });
    for (OutgoingQueue *q : {m_queue, m_alarmQueue}) {
        connect(q, &OutgoingQueue::overflowed, metrics,
            [this, metrics] { metrics->setDroppedTotal(m_queue->droppedTotal() + m_alarmQueue->droppedTotal()); });
    }
}

void Bridge::start()
{
    m_module->start();
    m_client->start();
}

void Bridge::setLimits(const AlarmLimits &limits) { m_alarms->setLimits(limits); }

void Bridge::stop(const QString &reason)
{
    if (m_stopping)
        return;
    qInfo().noquote() << QStringLiteral("stopping: %1").arg(reason);
    m_stopping = true;
    // The devices stay where the last write left them; its requester hears
    // how far it came if the answer leaves before the connection closes.
    if (m_presets->isRunning())
        m_presets->stop();
    flushReadings();
    if (!m_client->isConnected()) {
        m_queue->dropWaiting();
        m_alarmQueue->dropWaiting();
        if (m_queue->dropped() + m_alarmQueue->dropped() > 0)
            qWarning().noquote() << QStringLiteral(
                "the broker is away: %1 readings messages and %2 alarm transitions are lost")
                                        .arg(m_queue->dropped())
                                        .arg(m_alarmQueue->dropped());
        m_client->stop();
        emit finished(kExitOk);
        return;
    }
    // What never left is counted, so that every transition is either on
    // alarms or in a count on dropped.
    m_queue->dropWaiting();
    m_alarmQueue->dropWaiting();
    publishDropped();
    PublishOptions o;
    o.retain = true;
    m_offlineMessageId = m_client->publish(m_options.topicBase() + QStringLiteral("status"), kOffline.toUtf8(), o);
    QTimer::singleShot(kStopWaitMs, this, [this] {
        m_client->stop();
        emit finished(kExitOk);
    });
}

void Bridge::onConnected()
{
    const QString broker = QStringLiteral("%1:%2").arg(m_options.broker.host).arg(m_options.broker.port);
    qInfo().noquote() << QStringLiteral("connected to %1 as %2").arg(broker, m_client->settings().clientId);
    m_everConnected = true;
    m_lastDisconnectReason.clear();
    publishStatus();
    publishRetained(QStringLiteral("meta"),
        metaPayload(QCoreApplication::applicationVersion(), m_options.rateMs,
            m_options.listen ? 0 : m_options.intervalMs, m_options.commands, presetNames()));
    if (m_haveSetPoints)
        publishRetained(QStringLiteral("setpoints"), setPointsPayload(m_setPoints));
    publishActiveAlarms();
    publishDropped();
    m_client->subscribe(m_options.topicBase() + QStringLiteral("cmd/+"), 1);
}

void Bridge::onDisconnected(MqttClient::Refusal why, const QString &reason)
{
    if (m_stopping)
        return;
    const bool fatal = why == MqttClient::Refusal::Certificate || why == MqttClient::Refusal::ClientCertificate ||
        why == MqttClient::Refusal::NotAuthorised || why == MqttClient::Refusal::Configuration;
    const QString broker = QStringLiteral("%1:%2").arg(m_options.broker.host).arg(m_options.broker.port);
    if (fatal && !m_everConnected) {
        // Nothing will change by trying again; the service manager shows the reason.
        QString hint;
        const QString &password = m_client->settings().password;
        if (why == MqttClient::Refusal::NotAuthorised && !password.isEmpty() &&
            (password.back().isSpace() || password.front().isSpace()))
            hint = QStringLiteral(" (the password in %1 begins or ends with a space, which is sent as part of it)")
                       .arg(m_options.credentialsFile);
        std::fprintf(stderr, "dvs-bridge: %s: %s%s; stopping\n", qPrintable(broker), qPrintable(escapeControls(reason)),
            qPrintable(hint));
        m_client->stop();
        emit finished(why == MqttClient::Refusal::Certificate ? kExitProtocol
                : why == MqttClient::Refusal::NotAuthorised || why == MqttClient::Refusal::ClientCertificate
                ? kExitNoPermission
                : kExitConfig);
        return;
    }
    if (reason != m_lastDisconnectReason)
        qWarning().noquote() << QStringLiteral("%1: %2; trying again in %3 s, keeping the readings meanwhile")
                                    .arg(broker, reason)
                                    .arg(m_client->nextBackoffMs() / 1000);
    m_lastDisconnectReason = reason;
}

void Bridge::publishRetained(const QString &subtopic, const QByteArray &payload)
{
    PublishOptions o;
    o.retain = true;
    m_client->publish(m_options.topicBase() + subtopic, payload, o);
}

// Until the module has answered or failed to, its state is not known, and
// the retained status keeps what it said before (an alerting rule on
// "module-lost" must not fire on every start).
void Bridge::publishStatus()
{
    if (m_moduleState == ModuleState::Unknown)
        return;
    publishRetained(
        QStringLiteral("status"), (m_moduleState == ModuleState::Answering ? kOnline : kModuleLost).toUtf8());
}

void Bridge::publishDropped()
{
    const qint64 readings = m_queue->dropped(), transitions = m_alarmQueue->dropped();
    if (readings == 0 && transitions == 0)
        return;
    const QJsonObject o {{QStringLiteral("time"), isoTime(QDateTime::currentDateTimeUtc(), IsoZone::Utc)},
        {QStringLiteral("dropped"), readings}, {QStringLiteral("alarms"), transitions},
        {QStringLiteral("limit"), m_queue->limit()}};
    if (m_client->publish(m_options.topicBase() + QStringLiteral("dropped"), compact(o)) < 0)
        return; // said on the next connection
    m_queue->takeDropped();
    m_alarmQueue->takeDropped();
    m_readingsOverflowLogged = m_alarmsOverflowLogged = false;
    qWarning().noquote() << QStringLiteral(
        "%1 readings messages and %2 alarm transitions were dropped (published on %3)")
                                .arg(readings)
                                .arg(transitions)
                                .arg(m_options.topicBase() + QStringLiteral("dropped"));
}

// Said once until the count is published: what waits, and why it is dropped.
void Bridge::onOverflow(OutgoingQueue *queue)
{
    const bool readings = queue == m_queue;
    bool &logged = readings ? m_readingsOverflowLogged : m_alarmsOverflowLogged;
    if (!logged) {
        logged = true;
        const QString what = readings ? QStringLiteral("readings messages") : QStringLiteral("alarm transitions");
        qWarning().noquote() << (m_client->isConnected()
                ? QStringLiteral("%1 come faster than the broker takes them and %2 wait: dropping the oldest, "
                                 "counted on dropped")
                      .arg(what)
                      .arg(queue->limit())
                : QStringLiteral("the broker is away and %1 %2 wait: dropping the oldest")
                      .arg(queue->limit())
                      .arg(what));
    }
    if (m_client->isConnected() && !m_droppedTimer.isActive())
        m_droppedTimer.start(kDroppedEveryMs);
}

void Bridge::onRefused(const QString &topic, int reasonCode)
{
    auto it = m_refusals.find(topic);
    if (it != m_refusals.end()) {
        ++it.value();
        return;
    }
    m_refusals.insert(topic, 0);
    qWarning().noquote() << QStringLiteral("the broker refused a message on %1 (reason code %2%3)")
                                .arg(topic)
                                .arg(reasonCode)
                                .arg(reasonCode == 135 ? QStringLiteral(", not authorised: check the ACL") : QString());
    if (!m_refusalTimer.isActive())
        m_refusalTimer.start();
}

// A topic refused again within the interval gets a line with the count; one
// refused no more is forgotten, and its next refusal is logged at once.
void Bridge::logRefusals()
{
    for (auto it = m_refusals.begin(); it != m_refusals.end();) {
        if (it.value() == 0) {
            it = m_refusals.erase(it);
            continue;
        }
        qWarning().noquote() << QStringLiteral("the broker refused %1 more messages on %2 in the last %3 s")
                                    .arg(it.value())
                                    .arg(it.key())
                                    .arg(kRefusalLogEveryMs / 1000);
        it.value() = 0;
        ++it;
    }
    if (m_refusals.isEmpty())
        m_refusalTimer.stop();
}

// A window closes with the first frame at or past its end; polling, half an
// interval early, so that the jitter of the poll answers does not make every
// other message carry two frames. A backstop timer closes a window whose
// frames stopped coming.
void Bridge::onStatus(const StatusSample &sample)
{
    m_window.add(sample);
    const qint64 slack = m_options.listen ? 0 : m_options.intervalMs / 2;
    if (m_options.rateMs == 0 || m_windowStartMs < 0 ||
        sample.monotonicMs - m_windowStartMs >= m_options.rateMs - slack) {
        flushReadings();
        return;
    }
    if (!m_windowTimer.isActive())
        m_windowTimer.start(int(m_options.rateMs + slack));
}

void Bridge::flushReadings()
{
    m_windowTimer.stop();
    if (m_window.isEmpty())
        return;
    m_windowStartMs = m_window.latest().monotonicMs;
    m_queue->enqueue(m_readingsTopic, m_window.payload(++m_sequence, m_options.rateMs != 0));
    m_window.clear();
}

// A transition must arrive, or be counted on dropped: it waits in a queue of
// its own while the broker is away or slower than the alarms chatter. The
// retained list is only ever the latest, published again on every connection.
void Bridge::onAlarmTransition(const AlarmTransition &transition)
{
    m_alarmQueue->enqueue(m_options.topicBase() + QStringLiteral("alarms"), compact(transitionJson(transition)));
    scheduleActiveAlarms();
}

// The first change at once, those that follow within the interval as one
// snapshot at its end.
void Bridge::scheduleActiveAlarms()
{
    if (m_activeTimer.isActive()) {
        m_activePending = true;
        return;
    }
    publishActiveAlarms();
    m_activeTimer.start(kActiveAlarmsEveryMs);
}

void Bridge::publishActiveAlarms()
{
    publishRetained(
        QStringLiteral("alarms/active"), compact(activeAlarmsJson(*m_alarms, QDateTime::currentDateTimeUtc())));
}

void Bridge::onSetPoints(const ParameterSample &sample)
{
    m_setPoints = sample;
    m_haveSetPoints = true;
    publishRetained(QStringLiteral("setpoints"), setPointsPayload(sample));
}

void Bridge::onMessage(const MqttMessage &message)
{
    const QString prefix = m_options.topicBase() + QStringLiteral("cmd/");
    if (!message.topic.startsWith(prefix) || message.retained)
        return; // a retained command is an old one: never carried out again
    const QString name = message.topic.mid(prefix.size());
    QString user;
    for (const auto &p : message.userProperties) {
        if (p.first == QLatin1String("user"))
            user = p.second;
    }
    if (user.isEmpty())
        user = QStringLiteral("(unnamed)");

    CommandRequest request;
    QString reason;
    if (!parseCommandRequest(name, message.payload, &request, &reason)) {
        record(message, user, QStringLiteral("cmd/%1 %2").arg(name, QString::fromUtf8(message.payload.left(200))),
            QStringLiteral("refused"), reason);
        return;
    }
    const QString what = request.describe();
    const QString replies = m_options.topicBase() + QStringLiteral("reply/");
    if (!message.responseTopic.startsWith(replies) || message.responseTopic.contains(QLatin1Char('+')) ||
        message.responseTopic.contains(QLatin1Char('#'))) {
        // Answered nowhere else: a response topic is a place the bridge would
        // write to on the requester's word.
        record(message, user, what, QStringLiteral("refused"),
            QStringLiteral("the response topic must lie under %1").arg(replies));
        return;
    }
    if (request.isAlarmCommand()) {
        if (!m_options.alarmCommands) {
            record(message, user, what, QStringLiteral("refused"),
                QStringLiteral("remote actions on the alarms are off on this bridge"));
            return;
        }
        const QString refusal = actOnAlarms(request, user);
        if (!refusal.isEmpty()) {
            record(message, user, what, QStringLiteral("refused"), refusal);
            return;
        }
        record(message, user, what, QStringLiteral("applied"), QString());
        reply(message, QStringLiteral("applied"), what, QString());
        return;
    }
    if (request.kind != CommandRequest::Query && !m_options.commands) {
        record(
            message, user, what, QStringLiteral("refused"), QStringLiteral("remote commands are off on this bridge"));
        return;
    }
    if (request.kind == CommandRequest::Apply) {
        applyPreset(message, user, request);
        return;
    }
    if (request.kind == CommandRequest::Stop) {
        stopPreset(message, user, what);
        return;
    }
    // Refused rather than queued: a set-point written after the preset
    // would undo part of it without its requester knowing.
    if (request.isModuleCommand() && m_applying) {
        record(message, user, what, QStringLiteral("refused"),
            QStringLiteral("the preset is being applied (%1, from %2); cmd/stop stops it")
                .arg(m_applying->what, m_applying->user));
        return;
    }
    // Whoever asked has given up by then: the message's own expiry, or the
    // bridge's bound when sooner (or the message has none).
    qint64 waitMs = m_options.commandWaitMs;
    if (message.expirySeconds >= 0)
        waitMs = qMin(waitMs, message.expirySeconds * 1000);
    const auto done = [this, message, user, what, waitMs](const CommandResult &r) {
        const QString result = r.done()          ? QStringLiteral("applied")
            : r.failure.kind == Failure::Expired ? QStringLiteral("expired")
                                                 : QStringLiteral("failed");
        const QString reason = r.done() ? r.note
            : r.failure.kind == Failure::Expired
            ? QStringLiteral("not begun within %1 s of its arrival").arg(QString::number(waitMs / 1000.0, 'g', 6))
            : r.failure.reason;
        record(message, user, what, result, reason);
        reply(message, result, what, reason, &r);
    };
    const QDeadlineTimer deadline(waitMs, Qt::PreciseTimer);
    switch (request.kind) {
    case CommandRequest::Set:
        m_module->setCurrent(request.device, request.milliamps, done, deadline);
        break;
    case CommandRequest::Pump:
        m_module->switchPump(request.device, request.on, done, deadline);
        break;
    case CommandRequest::Query:
        m_module->query(done, deadline);
        break;
    case CommandRequest::Acknowledge:
    case CommandRequest::Shelve:
    case CommandRequest::Reset:
    case CommandRequest::Apply:
    case CommandRequest::Stop:
        break; // taken above
    }
}

void Bridge::applyPreset(const MqttMessage &message, const QString &user, const CommandRequest &request)
{
    const QString what = request.describe();
    if (m_applying) {
        record(message, user, what, QStringLiteral("refused"),
            QStringLiteral("a preset is being applied (%1, from %2); one at a time")
                .arg(m_applying->what, m_applying->user));
        return;
    }
    // The path is made here from the folder and the name: the folder's
    // lookup would read a name ending in ".json" as a path of its own.
    const QString path = QDir(m_options.presetsFolder).filePath(request.preset + QStringLiteral(".json"));
    if (!QFileInfo::exists(path)) {
        record(message, user, what, QStringLiteral("refused"),
            QStringLiteral("no preset \"%1\" in %2").arg(request.preset, m_options.presetsFolder));
        return;
    }
    Preset preset;
    QString error;
    if (!PresetDirectory({m_options.presetsFolder}).load(path, &preset, &error)) {
        record(message, user, what, QStringLiteral("refused"), error);
        return;
    }
    // As the folder's listing judges a copied file that kept its old name.
    if (preset.name != request.preset) {
        record(message, user, what, QStringLiteral("refused"),
            QStringLiteral("%1: name: \"%2\" in a file named for \"%3\"").arg(path, preset.name, request.preset));
        return;
    }
    m_applying = Pending {message, user, what};
    m_stepCount = preset.steps.size();
    if (!m_presets->apply(preset)) {
        m_applying.reset();
        record(message, user, what, QStringLiteral("refused"), QStringLiteral("the preset has no steps"));
        return;
    }
    qInfo().noquote() << escapeControls(
        QStringLiteral("command from %1: %2: started (%3 steps)").arg(user, what).arg(m_stepCount));
}

// Answered once the run has ended, with where the devices were left.
void Bridge::stopPreset(const MqttMessage &message, const QString &user, const QString &what)
{
    if (!m_applying) {
        record(message, user, what, QStringLiteral("refused"), QStringLiteral("no preset is being applied"));
        return;
    }
    m_stops.append(Pending {message, user, what});
    m_presets->stop();
}

void Bridge::onPresetProgress(const PresetProgress &progress)
{
    if (!m_applying)
        return;
    const bool stepEnds = progress.kind == PresetStep::Kind::Pump ||
        (progress.kind == PresetStep::Kind::SetPoint && progress.readBack == progress.target);
    if (!stepEnds && m_progressClock.isValid() && m_progressClock.elapsed() < kPresetProgressEveryMs)
        return;
    m_progressClock.start();
    publishReply(m_applying->message,
        presetProgressPayload(m_applying->what, m_stepAction, progress.step, progress.stepCount, &progress));
}

void Bridge::onPresetFinished(const PresetReport &report)
{
    const bool stopped = report.outcome == PresetReport::Outcome::Stopped;
    QStringList stoppers;
    for (const Pending &s : qAsConst(m_stops))
        stoppers << s.user;
    const QString result = report.done() ? QStringLiteral("applied")
        : stopped                        ? QStringLiteral("stopped")
                                         : QStringLiteral("failed");
    QString reason = report.done() ? QString() : report.reason;
    if (stopped && !stoppers.isEmpty())
        reason += QStringLiteral(" (cmd/stop from %1)").arg(stoppers.join(QStringLiteral(", ")));
    else if (stopped && m_stopping)
        reason = QStringLiteral("stopped: the bridge is stopping");
    if (m_applying) {
        record(m_applying->message, m_applying->user, m_applying->what, result, reason);
        publishReply(m_applying->message, presetReportPayload(result, m_applying->what, reason, report));
    }
    for (const Pending &s : qAsConst(m_stops)) {
        if (!stopped) {
            // The run ended on its own before the stop took hold.
            record(s.message, s.user, s.what, QStringLiteral("refused"),
                QStringLiteral("the preset had ended: %1").arg(reason.isEmpty() ? result : reason));
            continue;
        }
        record(s.message, s.user, s.what, QStringLiteral("applied"),
            m_applying ? QStringLiteral("%1 stopped").arg(m_applying->what) : QString());
        publishReply(s.message, presetReportPayload(QStringLiteral("applied"), s.what, reason, report));
    }
    m_applying.reset();
    m_stops.clear();
}

QStringList Bridge::presetNames() const
{
    QStringList names;
    for (const PresetDirectory::Entry &e : PresetDirectory({m_options.presetsFolder}).list()) {
        if (e.error.isEmpty())
            names << e.name;
    }
    return names;
}

// The engine announces each change (with the requester as `by`), which the
// journal, the alarms stream and the retained list follow as for any other.
QString Bridge::actOnAlarms(const CommandRequest &request, const QString &user)
{
    int acted = 0;
    for (int a = 0; a < kAlarmCount; ++a) {
        if (request.alarm != CommandRequest::kAllAlarms && request.alarm != a)
            continue;
        switch (request.kind) {
        case CommandRequest::Acknowledge:
            acted += m_alarms->acknowledge(a, user) ? 1 : 0;
            break;
        case CommandRequest::Shelve:
            // "all" shelves what stands now, not every quiet reading.
            if (request.alarm == CommandRequest::kAllAlarms && !isActive(m_alarms->status(a).state))
                break;
            acted += m_alarms->shelve(a, request.shelveSeconds * 1000, user) ? 1 : 0;
            break;
        case CommandRequest::Reset:
            acted += m_alarms->reset(a, user) ? 1 : 0;
            break;
        default:
            break;
        }
    }
    if (acted > 0)
        return QString();
    switch (request.kind) {
    case CommandRequest::Acknowledge:
        return QStringLiteral("nothing to acknowledge");
    case CommandRequest::Shelve:
        return QStringLiteral("nothing to shelve");
    default:
        return QStringLiteral("nothing to reset: only a latched alarm that was acknowledged is reset");
    }
}

void Bridge::record(
    const MqttMessage &request, const QString &user, const QString &what, const QString &result, const QString &reason)
{
    // The requester's words (user, payload) are escaped: a newline in them
    // must not make a log line of its own.
    qInfo().noquote() << escapeControls(
        QStringLiteral("command from %1: %2: %3%4")
            .arg(user, what, result, reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason)));
    m_journal->recordCommand(user, what, reason.isEmpty() ? result : QStringLiteral("%1: %2").arg(result, reason));
    if (m_metrics)
        m_metrics->countCommand(result);
    if (result == QLatin1String("refused"))
        reply(request, result, what, reason);
}

void Bridge::reply(const MqttMessage &request, const QString &result, const QString &command, const QString &reason,
    const CommandResult *details)
{
    publishReply(request, replyPayload(result, command, reason, details));
}

void Bridge::publishReply(const MqttMessage &request, const QByteArray &payload)
{
    const QString replies = m_options.topicBase() + QStringLiteral("reply/");
    if (!request.responseTopic.startsWith(replies) || request.responseTopic.contains(QLatin1Char('+')) ||
        request.responseTopic.contains(QLatin1Char('#')))
        return;
    PublishOptions o;
    o.correlationData = request.correlationData;
    m_client->publish(request.responseTopic, payload, o);
}

} // namespace dvs

#include "moc_bridge.cpp"
