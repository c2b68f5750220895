// The messages that must arrive (QoS 1 readings, alarm transitions), kept in
// order until the broker has acknowledged them. While the broker is away they
// wait here; past the bound (on those waiting, besides the at most kInFlight
// handed to the connection) the oldest are dropped and counted. After a
// reconnect everything not acknowledged is sent again from the oldest on, so
// a message whose acknowledgement was lost with the connection may arrive
// twice (at least once, as QoS 1 promises), never out of order.
#pragma once

#include "bridge/mqttclient.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <deque>

namespace dvs {

class OutgoingQueue : public QObject
{
    Q_OBJECT

public:
    // A message a second for an hour; a readings message is about 1.5 kB.
    static constexpr int kDefaultLimit = 3600;
    // Handed to the connection at once; the rest follow as these are acknowledged.
    static constexpr int kInFlight = 64;

    // `inFlight`: at most this many handed to the connection at once, so
    // that two queues on one connection share it.
    OutgoingQueue(MqttClient *client, int limit = kDefaultLimit, QObject *parent = nullptr, int inFlight = kInFlight);

    void enqueue(const QString &topic, const QByteArray &payload);
    int size() const { return int(m_items.size()); }
    int limit() const { return m_limit; }
    // Dropped since the last takeDropped().
    qint64 dropped() const { return m_dropped; }
    qint64 takeDropped();
    qint64 droppedTotal() const { return m_droppedTotal; } // since the start
    // Drops and counts what has not been handed to the connection (the
    // program ends: it would never be sent).
    void dropWaiting();

signals:
    // The broker refused a message (reason code >= 128); it is not sent again.
    void refused(const QString &topic, int reasonCode);
    void overflowed(qint64 droppedSoFar);

private:
    struct Item {
        QString topic;
        QByteArray payload;
        int messageId = -1; // handed to the current connection under this id
    };

    void pump();
    void onPublished(int messageId, int reasonCode);
    void onDisconnected();

    MqttClient *m_client;
    int m_limit;
    int m_maxInFlight;
    std::deque<Item> m_items;
    int m_inFlight = 0;
    qint64 m_dropped = 0;
    qint64 m_droppedTotal = 0;
};

} // namespace dvs
