/*
 * Runs libmosquitto without the library's own thread. attempt makes a fresh instance and starts
 * the connect, and watchSocket puts notifiers on its socket and starts the housekeeping timer.
 * Every library call passes through step. Callbacks run inside those calls and only record a
 * pending loss, which afterStep acts on once the call has returned. lose destroys the instance,
 * emits disconnected and schedules the next attempt with a doubling backoff, and nothing is
 * retried once m_running is false. Before CONNACK, loseOverTls sorts TLS failures by the library's
 * last logged error line.
 */
#include "bridge/mqttclient.h"

#include "bridge/tlsdiagnosis.h"

#include <QSocketNotifier>

#include <mosquitto.h>
#include <mqtt_protocol.h>

#include <cerrno>
#include <cstdint>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <cstdlib>
#include <cstring>

namespace dvs {

namespace {

// A broker that takes the TCP connection but never answers CONNECT is as
// good as unreachable.
constexpr int kConnackTimeoutMs = 10000;
// Packets read at one wake-up at most, so that a flood of messages leaves
// time for the rest of the loop.
constexpr int kPacketsPerWakeup = 256;

// The function-local static runs mosquitto_lib_init once however many clients are made, and C++
// makes its initialisation thread-safe.
void initLibrary()
{
    static const bool done = [] {
        mosquitto_lib_init();
        return true;
    }();
    Q_UNUSED(done)
}

QByteArray utf8(const QString &s) { return s.toUtf8(); }

// Empty text is passed as null rather than as an empty string, for the client id and the TLS file
// names.
const char *orNull(const QByteArray &bytes) { return bytes.isEmpty() ? nullptr : bytes.constData(); }

} // namespace

MqttClient::MqttClient(QObject *parent)
    : QObject(parent)
{
    initLibrary();
    // Every second, loop_misc sends keep-alive pings and checks the library's timeouts; it runs
    // only while an instance exists.
    m_miscTimer.setInterval(1000);
    connect(&m_miscTimer, &QTimer::timeout, this, [this] {
        if (m_mosq)
            afterStep(step([this] { return mosquitto_loop_misc(m_mosq); }));
    });
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &MqttClient::attempt);
    m_connackTimer.setSingleShot(true);
    // Started once a connect call succeeds and stopped by onConnect or destroyInstance, so it
    // fires only when the broker stays silent after the TCP connection.
    connect(&m_connackTimer, &QTimer::timeout, this, [this] {
        lose(Refusal::Unreachable, QStringLiteral("no answer to CONNECT within %1 s").arg(kConnackTimeoutMs / 1000));
    });
}

MqttClient::~MqttClient() { destroyInstance(); }

void MqttClient::start()
{
    m_running = true;
    // A new start begins again at the first backoff.
    m_backoffMs = kFirstBackoffMs;
    attempt();
}

void MqttClient::stop()
{
    if (m_inStep) {
        // Inside one of the library's calls (a callback's receiver stops us):
        // destroying the instance there would wait for a lock it holds.
        m_running = false;
        m_retryTimer.stop();
        // The queued call comes back after the library call has returned, when m_inStep is false.
        QMetaObject::invokeMethod(this, &MqttClient::stop, Qt::QueuedConnection);
        return;
    }
    m_running = false;
    m_retryTimer.stop();
    if (m_mosq && m_connected) {
        // Only a connected client sends DISCONNECT. loop_write pushes it out now because the
        // instance is destroyed right after and nothing else would write it.
        mosquitto_disconnect_v5(m_mosq, MQTT_RC_NORMAL_DISCONNECTION, nullptr);
        mosquitto_loop_write(m_mosq, 1);
    }
    const bool was = m_connected;
    destroyInstance();
    if (was)
        emit disconnected(Refusal::None, QStringLiteral("stopped"));
}

bool MqttClient::createInstance(QString *why)
{
    const QByteArray id = utf8(m_settings.clientId);
    // Clean session only when no session is to outlast the connection; with an empty id and a
    // lasting session the library refuses to create the instance, which is reported through errno.
    m_mosq = mosquitto_new(orNull(id), m_settings.sessionExpirySeconds == 0, this);
    if (!m_mosq) {
        *why = QStringLiteral("cannot create an MQTT client: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    mosquitto_int_option(m_mosq, MOSQ_OPT_TCP_NODELAY, 1);
    mosquitto_connect_v5_callback_set(m_mosq, &MqttClient::onConnect);
    mosquitto_disconnect_v5_callback_set(m_mosq, &MqttClient::onDisconnect);
    mosquitto_publish_v5_callback_set(m_mosq, &MqttClient::onPublish);
    mosquitto_message_v5_callback_set(m_mosq, &MqttClient::onMessage);
    // The log callback keeps error lines for loseOverTls; onConnect removes it.
    mosquitto_log_callback_set(m_mosq, &MqttClient::onLog);

    if (!m_settings.willTopic.isEmpty()) {
        const QByteArray topic = utf8(m_settings.willTopic);
        mosquitto_will_set_v5(m_mosq, topic.constData(), m_settings.willPayload.size(),
            m_settings.willPayload.constData(), 1, true, nullptr);
    }
    if (!m_settings.username.isEmpty()) {
        const QByteArray user = utf8(m_settings.username), password = utf8(m_settings.password);
        mosquitto_username_pw_set(m_mosq, user.constData(), password.constData());
    }
    if (m_settings.tls) {
        const QByteArray ca = utf8(m_settings.caFile), cert = utf8(m_settings.certFile), key = utf8(m_settings.keyFile);
        // With no CA file the system's trusted authorities verify the broker.
        if (ca.isEmpty())
            mosquitto_int_option(m_mosq, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        // The library needs a CA file or a directory, so the system directory is given when there
        // is no file.
        const int rc = mosquitto_tls_set(
            m_mosq, orNull(ca), ca.isEmpty() ? "/etc/ssl/certs" : nullptr, orNull(cert), orNull(key), nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            *why = QStringLiteral("cannot use the CA file, certificate or key: %1")
                       .arg(QString::fromUtf8(mosquitto_strerror(rc)));
            return false;
        }
    }
    return true;
}

void MqttClient::attempt()
{
    if (!m_running)
        return;
    // Drops the previous instance and its notifiers first; clearing m_lastError lets loseOverTls
    // see only this attempt's lines.
    destroyInstance();
    m_lastError.clear();
    QString why;
    if (!createInstance(&why)) {
        lose(Refusal::Configuration, why);
        return;
    }
    const QByteArray host = utf8(m_settings.host);
    // Loopback and local networks connect at once; the TLS handshake is made
    // inside this call as well.
    int rc = MOSQ_ERR_SUCCESS;
    // A session expiry property needs the v5 bind call, which connects before it returns; without
    // one the asynchronous call is used.
    if (m_settings.sessionExpirySeconds > 0) {
        mosquitto_property *props = nullptr;
        mosquitto_property_add_int32(
            &props, MQTT_PROP_SESSION_EXPIRY_INTERVAL, quint32(m_settings.sessionExpirySeconds));
        rc = mosquitto_connect_bind_v5(
            m_mosq, host.constData(), m_settings.port, m_settings.keepAliveSeconds, nullptr, props);
        mosquitto_property_free_all(&props);
    } else {
        rc = mosquitto_connect_async(m_mosq, host.constData(), m_settings.port, m_settings.keepAliveSeconds);
    }
    // Success means a socket exists; the read and write steps carry on from here, and CONNACK must
    // arrive within kConnackTimeoutMs.
    if (rc == MOSQ_ERR_SUCCESS) {
        watchSocket();
        m_connackTimer.start(kConnackTimeoutMs);
        return;
    }
    if (!loseOverTls(rc)) {
        // For example "cannot reach broker:1883: Connection refused" when the library reports an
        // errno.
        const QString text = rc == MOSQ_ERR_ERRNO ? QString::fromLocal8Bit(std::strerror(errno))
                                                  : QString::fromUtf8(mosquitto_strerror(rc));
        lose(Refusal::Unreachable,
            QStringLiteral("cannot reach %1:%2: %3").arg(m_settings.host).arg(m_settings.port).arg(text));
    }
}

// The handshake ends inside the connect call when the TCP connection is
// made at once, else in a later read or write step: either way a failed
// verification is told as such.
//
// Under TLS 1.3 a broker that wants a client certificate (and got none, or one
// its CA did not sign) says so with an alert after the handshake seemed done,
// when the client has already sent CONNECT: the connection "closes", and only
// the alert in the library's log tells that trying again is no use.
bool MqttClient::loseOverTls(int rc)
{
    const bool verify = m_lastError.contains(QLatin1String("certificate verify failed"));
    bool clientRefused = false;
    // Checked before rc, because such an alert can arrive with a plain connection error as rc.
    for (const char *alert :
        {"alert certificate required", "alert unknown ca", "alert bad certificate", "alert certificate unknown",
            "alert certificate expired", "alert certificate revoked", "alert unsupported certificate"})
        clientRefused = clientRefused || m_lastError.contains(QLatin1String(alert));
    if (clientRefused) {
        lose(Refusal::ClientCertificate,
            QStringLiteral("the broker refused the client certificate%1 (%2)")
                .arg(m_settings.certFile.isEmpty() ? QStringLiteral(": it wants one signed by its CA (--cert, --key)")
                                                   : QStringLiteral(" %1").arg(m_settings.certFile),
                    m_lastError));
        return true;
    }
    // Neither a TLS error code nor a verification line: this is not a TLS matter, and the caller
    // reports it.
    if (rc != MOSQ_ERR_TLS && rc != MOSQ_ERR_TLS_HANDSHAKE && !verify)
        return false;
    // A TLS error without a verification failure counts as Configuration, with the logged line or
    // just "handshake".
    if (!verify) {
        lose(Refusal::Configuration,
            QStringLiteral("TLS failed: %1").arg(m_lastError.isEmpty() ? QStringLiteral("handshake") : m_lastError));
        return true;
    }
    // The library's line names no cause; until the first connection (when a
    // refusal ends the bridge) a handshake of our own finds it.
    const QString why =
        m_everConnected ? QString() : diagnoseBrokerCertificate(m_settings.host, m_settings.port, m_settings.caFile);
    // An empty diagnosis, which is always the case after the first connection, falls back to
    // naming the CA and quoting the logged line.
    lose(Refusal::Certificate,
        why.isEmpty()
            ? QStringLiteral("the broker's certificate does not verify against %1 (%2)")
                  .arg(m_settings.caFile.isEmpty() ? QStringLiteral("the system's authorities") : m_settings.caFile,
                      m_lastError)
            : why);
    return true;
}

void MqttClient::watchSocket()
{
    const int fd = mosquitto_socket(m_mosq);
    // With no socket, neither notifier nor the misc timer starts, and only the CONNACK timer ends
    // the attempt.
    if (fd < 0)
        return;
    m_readNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    // fd is copied into the lambda; destroyInstance disables the notifier before the instance
    // closes that socket.
    connect(m_readNotifier, &QSocketNotifier::activated, this, [this, fd] {
        // The library reads one packet a call when it waits for no
        // acknowledgement (a subscriber): read on while the socket holds
        // more, rather than going round the event loop for each message.
        for (int packets = 0; m_mosq && packets < kPacketsPerWakeup; ++packets) {
            const int rc = step([this] { return mosquitto_loop_read(m_mosq, 1); });
            int waiting = 0;
            // Stops on an error, a loss recorded by a callback, a failed ioctl or an empty socket,
            // and afterStep handles whichever it was. Three messages arriving together take three
            // reads, after which FIONREAD reports 0.
            if (rc != MOSQ_ERR_SUCCESS || m_pendingLoss != Refusal::None || ::ioctl(fd, FIONREAD, &waiting) != 0 ||
                waiting <= 0) {
                afterStep(rc);
                return;
            }
        }
        // After kPacketsPerWakeup reads the rest of the loop gets its turn; bytes still waiting
        // make the notifier fire again on a later pass.
        if (m_mosq)
            afterStep(MOSQ_ERR_SUCCESS);
    });
    // The socket is writable nearly always, so this notifier is enabled only while the library has
    // data to send.
    m_writeNotifier = new QSocketNotifier(fd, QSocketNotifier::Write, this);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, [this] {
        if (m_mosq)
            afterStep(step([this] { return mosquitto_loop_write(m_mosq, 1); }));
    });
    updateWriteInterest();
    m_miscTimer.start();
}

int MqttClient::step(const std::function<int()> &call)
{
    m_inStep = true;
    const int rc = call();
    m_inStep = false;
    return rc;
}

void MqttClient::afterStep(int rc)
{
    const Refusal pending = m_pendingLoss;
    m_pendingLoss = Refusal::None;
    // Before CONNACK a failed step may be the TLS handshake refusing the
    // broker's certificate (reported through the disconnect callback too).
    const bool connackRefused = pending == Refusal::NotAuthorised || pending == Refusal::OtherConnack;
    // Checked only before the connection is up, and not when the broker refused in CONNACK.
    // Example: a failed handshake makes onDisconnect record Unreachable and the step fail; if the
    // log says "certificate verify failed", loseOverTls reports Certificate instead.
    if (!m_connected && !connackRefused && (rc != MOSQ_ERR_SUCCESS || pending != Refusal::None) && loseOverTls(rc))
        return;
    if (pending != Refusal::None) {
        lose(pending, m_pendingReason);
        return;
    }
    // An error that no callback recorded is reported as Unreachable, with the library's or errno's
    // text.
    if (rc != MOSQ_ERR_SUCCESS) {
        QString text = rc == MOSQ_ERR_ERRNO ? QString::fromLocal8Bit(std::strerror(errno))
                                            : QString::fromUtf8(mosquitto_strerror(rc));
        lose(Refusal::Unreachable, QStringLiteral("connection lost: %1").arg(text));
        return;
    }
    updateWriteInterest();
}

void MqttClient::updateWriteInterest()
{
    if (m_writeNotifier && m_mosq)
        m_writeNotifier->setEnabled(mosquitto_want_write(m_mosq));
}

void MqttClient::lose(Refusal why, const QString &reason)
{
    const bool was = m_connected;
    destroyInstance();
    // Once stopped, the instance is still torn down, but nothing is emitted or scheduled.
    if (!m_running)
        return;
    // After a connection that had succeeded, the backoff starts over at 1 s; failed attempts in a
    // row keep doubling it.
    if (was)
        m_backoffMs = kFirstBackoffMs;
    emit disconnected(why, reason);
    scheduleAttempt();
}

void MqttClient::scheduleAttempt()
{
    if (!m_running)
        return;
    // Waits run 1, 2, 4, 8 and 16 s, then 30 s each time, because 16 × 2 = 32 is capped at
    // kLastBackoffMs.
    m_retryTimer.start(m_backoffMs);
    m_backoffMs = qMin(m_backoffMs * 2, kLastBackoffMs);
}

void MqttClient::destroyInstance()
{
    m_connackTimer.stop();
    m_miscTimer.stop();
    m_connected = false;
    // deleteLater because this can run inside a notifier's own handler; disabling first keeps the
    // closing socket from activating it before it is gone.
    for (QSocketNotifier *n : {m_readNotifier, m_writeNotifier}) {
        if (n) {
            n->setEnabled(false);
            n->deleteLater();
        }
    }
    m_readNotifier = m_writeNotifier = nullptr;
    if (m_mosq) {
        // Destroying the instance closes its socket and drops whatever it still had queued.
        mosquitto_destroy(m_mosq);
        m_mosq = nullptr;
    }
}

int MqttClient::publish(const QString &topic, const QByteArray &payload, const PublishOptions &options)
{
    if (!m_mosq || !m_connected)
        return -1;
    mosquitto_property *props = nullptr;
    // A negative expiry adds no property, so the message never expires.
    if (options.expirySeconds >= 0)
        mosquitto_property_add_int32(&props, MQTT_PROP_MESSAGE_EXPIRY_INTERVAL, uint32_t(options.expirySeconds));
    if (!options.correlationData.isEmpty())
        mosquitto_property_add_binary(&props, MQTT_PROP_CORRELATION_DATA, options.correlationData.constData(),
            quint16(options.correlationData.size()));
    if (!options.responseTopic.isEmpty())
        mosquitto_property_add_string(&props, MQTT_PROP_RESPONSE_TOPIC, options.responseTopic.toUtf8().constData());
    for (const auto &p : options.userProperties)
        mosquitto_property_add_string_pair(
            &props, MQTT_PROP_USER_PROPERTY, p.first.toUtf8().constData(), p.second.toUtf8().constData());
    int mid = 0;
    const QByteArray t = utf8(topic);
    const int rc = mosquitto_publish_v5(
        m_mosq, &mid, t.constData(), payload.size(), payload.constData(), options.qos, options.retain, props);
    mosquitto_property_free_all(&props);
    if (rc != MOSQ_ERR_SUCCESS) {
        // These codes mean the connection failed. lose runs on the next loop pass, after the
        // caller's own code, and only if nothing else has marked the client disconnected
        // meanwhile.
        if (rc == MOSQ_ERR_NO_CONN || rc == MOSQ_ERR_CONN_LOST || rc == MOSQ_ERR_ERRNO)
            QTimer::singleShot(0, this, [this, rc] {
                if (m_connected)
                    lose(Refusal::Unreachable,
                        QStringLiteral("connection lost: %1").arg(QString::fromUtf8(mosquitto_strerror(rc))));
            });
        return -1;
    }
    updateWriteInterest();
    return mid;
}

void MqttClient::holdWrites(bool hold)
{
    const int fd = m_mosq && m_connected ? mosquitto_socket(m_mosq) : -1;
    if (fd < 0)
        return;
    const int on = hold ? 1 : 0;
    ::setsockopt(fd, IPPROTO_TCP, TCP_CORK, &on, sizeof on);
}

bool MqttClient::subscribe(const QString &filter, int qos)
{
    if (!m_mosq || !m_connected)
        return false;
    const QByteArray f = utf8(filter);
    const bool ok = mosquitto_subscribe_v5(m_mosq, nullptr, f.constData(), qos, 0, nullptr) == MOSQ_ERR_SUCCESS;
    updateWriteInterest();
    return ok;
}

void MqttClient::onConnect(mosquitto *, void *self, int rc, int, const mosquitto_property *)
{
    auto *c = static_cast<MqttClient *>(self);
    c->m_connackTimer.stop();
    if (rc == MQTT_RC_SUCCESS) {
        // The library formats a log line for every packet while a log
        // callback is set; its errors matter only until the broker accepts us.
        mosquitto_log_callback_set(c->m_mosq, nullptr);
        c->m_connected = true;
        c->m_everConnected = true;
        // A successful CONNACK resets the backoff even before any loss.
        c->m_backoffMs = kFirstBackoffMs;
        emit c->connected();
        return;
    }
    // Authentication refusals and all other reason codes differ only in the Refusal recorded;
    // afterStep acts on it after the read step returns.
    const bool auth = rc == MQTT_RC_BAD_USERNAME_OR_PASSWORD || rc == MQTT_RC_NOT_AUTHORIZED || rc == 4 || rc == 5;
    c->m_pendingLoss = auth ? Refusal::NotAuthorised : Refusal::OtherConnack;
    c->m_pendingReason = QStringLiteral("the broker refused the connection: %1 (reason code %2)")
                             .arg(QString::fromUtf8(mosquitto_reason_string(rc)))
                             .arg(rc);
}

void MqttClient::onDisconnect(mosquitto *, void *self, int rc, const mosquitto_property *)
{
    auto *c = static_cast<MqttClient *>(self);
    // The first recorded loss wins, so a CONNACK refusal keeps its reason when the disconnect
    // follows; after stop nothing is recorded.
    if (c->m_pendingLoss != Refusal::None || !c->m_running)
        return;
    c->m_pendingLoss = Refusal::Unreachable;
    c->m_pendingReason =
        QStringLiteral("the broker closed the connection (%1)")
            .arg(QString::fromUtf8(rc > 0 && rc < 128 ? mosquitto_strerror(rc) : mosquitto_reason_string(rc)));
}

void MqttClient::onPublish(mosquitto *, void *self, int mid, int rc, const mosquitto_property *)
{
    emit static_cast<MqttClient *>(self)->published(mid, rc);
}

void MqttClient::onMessage(mosquitto *, void *self, const mosquitto_message *msg, const mosquitto_property *props)
{
    MqttMessage m;
    m.topic = QString::fromUtf8(msg->topic);
    m.payload = QByteArray(static_cast<const char *>(msg->payload), msg->payloadlen);
    m.retained = msg->retain;
    char *text = nullptr;
    // Strings and binaries read out by the library are allocated for the caller and released here
    // with free.
    if (mosquitto_property_read_string(props, MQTT_PROP_RESPONSE_TOPIC, &text, false)) {
        m.responseTopic = QString::fromUtf8(text);
        std::free(text);
    }
    void *data = nullptr;
    quint16 length = 0;
    if (mosquitto_property_read_binary(props, MQTT_PROP_CORRELATION_DATA, &data, &length, false)) {
        m.correlationData = QByteArray(static_cast<const char *>(data), length);
        std::free(data);
    }
    uint32_t expiry = 0;
    if (mosquitto_property_read_int32(props, MQTT_PROP_MESSAGE_EXPIRY_INTERVAL, &expiry, false))
        m.expirySeconds = expiry;
    const mosquitto_property *p = props;
    bool skip = false;
    char *name = nullptr, *value = nullptr;
    // The first call finds the first user property, and skip then moves past p, so two properties
    // give two entries and the loop ends on null.
    while ((p = mosquitto_property_read_string_pair(p, MQTT_PROP_USER_PROPERTY, &name, &value, skip))) {
        m.userProperties.append({QString::fromUtf8(name), QString::fromUtf8(value)});
        std::free(name);
        std::free(value);
        skip = true;
    }
    // Emitted inside a read step, so a receiver that calls stop takes its deferred path.
    emit static_cast<MqttClient *>(self)->messageReceived(m);
}

void MqttClient::onLog(mosquitto *, void *self, int level, const char *text)
{
    // Only errors and warnings are kept, each one replacing the last.
    if (level & (MOSQ_LOG_ERR | MOSQ_LOG_WARNING))
        static_cast<MqttClient *>(self)->m_lastError = QString::fromUtf8(text);
}

} // namespace dvs

#include "moc_mqttclient.cpp"
