#include "bridge/outgoingqueue.h"

namespace dvs {

OutgoingQueue::OutgoingQueue(MqttClient *client, int limit, QObject *parent, int inFlight)
    : QObject(parent)
    , m_client(client)
    , m_limit(qMax(1, limit))
    , m_maxInFlight(qMax(1, inFlight))
{
    connect(client, &MqttClient::connected, this, &OutgoingQueue::pump);
    connect(client, &MqttClient::published, this, &OutgoingQueue::onPublished);
    connect(client, &MqttClient::disconnected, this, &OutgoingQueue::onDisconnected);
}

void OutgoingQueue::enqueue(const QString &topic, const QByteArray &payload)
{
    m_items.push_back({topic, payload, -1});
    // The bound is on what waits: a message handed to the connection is left
    // to its acknowledgement and does not count, else a message made while
    // the last ones are on their way would be dropped on a healthy link.
    int over = int(m_items.size()) - m_inFlight - m_limit;
    bool droppedAny = false;
    // The oldest that are not on the wire go first.
    for (auto it = m_items.begin(); over > 0 && it != m_items.end();) {
        if (it->messageId >= 0) {
            ++it;
            continue;
        }
        it = m_items.erase(it);
        --over;
        ++m_dropped;
        ++m_droppedTotal;
        droppedAny = true;
    }
    if (droppedAny)
        emit overflowed(m_dropped);
    pump();
}

qint64 OutgoingQueue::takeDropped()
{
    const qint64 n = m_dropped;
    m_dropped = 0;
    return n;
}

void OutgoingQueue::dropWaiting()
{
    for (auto it = m_items.begin(); it != m_items.end();) {
        if (it->messageId >= 0) {
            ++it;
            continue;
        }
        it = m_items.erase(it);
        ++m_dropped;
        ++m_droppedTotal;
    }
}

void OutgoingQueue::pump()
{
    if (!m_client->isConnected())
        return;
    for (Item &item : m_items) {
        if (m_inFlight >= m_maxInFlight)
            return;
        if (item.messageId >= 0)
            continue;
        const int id = m_client->publish(item.topic, item.payload);
        if (id < 0)
            return; // the connection is going; everything waits for the next
        item.messageId = id;
        ++m_inFlight;
    }
}

void OutgoingQueue::onPublished(int messageId, int reasonCode)
{
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if (it->messageId != messageId)
            continue;
        if (reasonCode >= 128)
            emit refused(it->topic, reasonCode);
        m_items.erase(it);
        --m_inFlight;
        pump();
        return;
    }
}

void OutgoingQueue::onDisconnected()
{
    for (Item &item : m_items)
        item.messageId = -1;
    m_inFlight = 0;
}

} // namespace dvs

#include "moc_outgoingqueue.cpp"
