// An MQTT 5 client on libmosquitto, run by the Qt event loop: socket
// notifiers on the client's socket call its read and write steps, a timer
// its housekeeping (keep-alive pings); no thread of its own. It connects,
// and after a loss connects again with a backoff of 1 s doubling to 30 s,
// each time with a fresh libmosquitto instance, so that nothing queued
// inside the library is sent twice behind the caller's back: what must
// survive a loss is kept by the caller (OutgoingQueue).
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTimer>

#include <functional>

class QSocketNotifier;
struct mosquitto;
struct mosquitto_message;
typedef struct mqtt5__property mosquitto_property;

namespace dvs {

struct MqttSettings {
    QString host;
    int port = 1883;
    bool tls = false;
    QString caFile;   // the broker's certificate must be signed by it (TLS)
    QString certFile; // the client's own certificate and key, optional
    QString keyFile;
    QString username; // empty: none
    QString password;
    QString clientId;
    int keepAliveSeconds = 30;
    // > 0: a session that outlives the connection by this long (a historian's
    // subscription, kept by a broker with persistence while it restarts).
    // Such a client connects with a blocking call: meant for the loopback or
    // a local network.
    int sessionExpirySeconds = 0;
    // The Last Will, retained at QoS 1 when its topic is set.
    QString willTopic;
    QByteArray willPayload;
};

using UserProperties = QList<QPair<QString, QString>>;

struct MqttMessage {
    QString topic;
    QByteArray payload;
    bool retained = false;
    QString responseTopic;
    QByteArray correlationData;
    UserProperties userProperties;
    // What is left of the sender's Message Expiry Interval as the broker
    // forwards it; -1 when the message never expires.
    qint64 expirySeconds = -1;
};

// How a publish is sent.
struct PublishOptions {
    int qos = 1;
    bool retain = false;
    qint64 expirySeconds = -1; // the Message Expiry Interval; -1: never expires
    QByteArray correlationData;
    UserProperties userProperties;
    QString responseTopic;
};

class MqttClient : public QObject
{
    Q_OBJECT

public:
    // Why an attempt to connect ended.
    enum class Refusal {
        None,
        Unreachable,       // no TCP connection (refused, no route, time-out): worth trying again
        Certificate,       // TLS: the broker's certificate does not verify against the CA
        ClientCertificate, // TLS: the broker wants a client certificate, or refused ours
        NotAuthorised,     // CONNACK: bad user name or password, or not authorised
        OtherConnack,      // CONNACK with another reason code
        Configuration,     // the CA, certificate or key could not be used
    };
    Q_ENUM(Refusal)

    static constexpr int kFirstBackoffMs = 1000, kLastBackoffMs = 30000;

    explicit MqttClient(QObject *parent = nullptr);
    ~MqttClient() override;

    void setSettings(const MqttSettings &settings) { m_settings = settings; }
    const MqttSettings &settings() const { return m_settings; }
    // Connects now, and again after every loss until stop().
    void start();
    // Disconnects cleanly (the broker drops the Last Will) and stays away.
    void stop();
    bool isConnected() const { return m_connected; }
    // The wait before the next attempt, for the log.
    int nextBackoffMs() const { return m_backoffMs; }

    // The message id, or -1 when it could not be handed to the connection
    // (not connected, or the connection just failed).
    int publish(const QString &topic, const QByteArray &payload, const PublishOptions &options = {});
    bool subscribe(const QString &filter, int qos = 1);
    // While held, what is written gathers in the socket (TCP_CORK) and leaves
    // in full segments; releasing sends the rest at once.
    void holdWrites(bool hold);

signals:
    void connected();
    // The connection (or an attempt at one) ended; another follows after nextBackoffMs().
    void disconnected(dvs::MqttClient::Refusal why, const QString &reason);
    // The broker acknowledged a QoS 1 publish; reasonCode >= 128 is a refusal
    // (135: not authorised by the broker's ACL).
    void published(int messageId, int reasonCode);
    void messageReceived(const dvs::MqttMessage &message);

private:
    static void onConnect(mosquitto *, void *self, int rc, int flags, const mosquitto_property *props);
    static void onDisconnect(mosquitto *, void *self, int rc, const mosquitto_property *props);
    static void onPublish(mosquitto *, void *self, int mid, int rc, const mosquitto_property *props);
    static void onMessage(mosquitto *, void *self, const mosquitto_message *msg, const mosquitto_property *props);
    static void onLog(mosquitto *, void *self, int level, const char *text);

    void attempt();
    bool createInstance(QString *why);
    void watchSocket();
    int step(const std::function<int()> &call); // a library call, with m_inStep set meanwhile
    void afterStep(int rc);
    void updateWriteInterest();
    void lose(Refusal why, const QString &reason);
    bool loseOverTls(int rc);
    void destroyInstance();
    void scheduleAttempt();

    MqttSettings m_settings;
    mosquitto *m_mosq = nullptr;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QTimer m_miscTimer;
    QTimer m_retryTimer;
    QTimer m_connackTimer;
    bool m_running = false;
    bool m_connected = false;
    bool m_everConnected = false;
    bool m_inStep = false;
    int m_backoffMs = kFirstBackoffMs;
    QString m_lastError; // the library's last error line (OpenSSL's reason, for one)
    // Set by a callback inside a library step; acted on once the step has returned.
    Refusal m_pendingLoss = Refusal::None;
    QString m_pendingReason;
};

} // namespace dvs
