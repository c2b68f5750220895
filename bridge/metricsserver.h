// The smallest HTTP/1.1 server that Prometheus can scrape, on the event loop
// of the program it serves: GET /metrics answers the page, any other path or
// method 404, a request that is not HTTP 400. One request per connection
// (Connection: close). Nothing a client does can hold up the loop or grow
// without bound: a request's head is at most kMaxRequestBytes, at most
// kMaxConnections are open (a new one closes the oldest, which is the
// likeliest to be stalled), and each connection lives at most
// kConnectionTimeoutMs, a client that never reads its answer included.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <functional>

class QTcpServer;
class QTcpSocket;

namespace dvs {

// "PORT" (on 127.0.0.1), "ADDRESS:PORT" or "[IPv6]:PORT", the address a
// numeric one or "localhost"; false with a reason.
bool parseListenAddress(const QString &text, QHostAddress *address, quint16 *port, QString *error);

class MetricsServer : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxRequestBytes = 8192;
    static constexpr int kMaxConnections = 32;
    static constexpr int kConnectionTimeoutMs = 10000;

    // `page` makes the body of each answer to GET /metrics.
    explicit MetricsServer(std::function<QByteArray()> page, QObject *parent = nullptr);

    bool listen(const QHostAddress &address, quint16 port);
    QString errorString() const;
    quint16 port() const;
    int connectionCount() const;

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const QByteArray &status, const QByteArray &body, const QByteArray &type);

    std::function<QByteArray()> m_page;
    QTcpServer *m_server;
};

} // namespace dvs
