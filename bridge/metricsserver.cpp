/*
 * Answers scrapes from a QTcpServer on the event loop. onNewConnection takes each pending socket,
 * closes the oldest ones beyond kMaxConnections, caps the socket's read buffer and gives it a time
 * limit. onReadyRead peeks at the buffered bytes until a blank line ends the head, then checks the
 * request line. answer writes one complete response and closes the connection. Accepted sockets
 * stay children of the server, which is how connectionCount and the eviction find them.
 */
#include "bridge/metricsserver.h"

#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace dvs {

namespace {

const char kPageType[] = "text/plain; version=0.0.4; charset=utf-8";

} // namespace

// Splits at the last colon. "[::1]:9100" gives host "::1" and port 9100, and "9100" alone keeps
// 127.0.0.1. "::1:9100" leaves an unbracketed "::1", which is cleared, so its null address is
// refused.
bool parseListenAddress(const QString &text, QHostAddress *address, quint16 *port, QString *error)
{
    QString host = QStringLiteral("127.0.0.1");
    QString portText = text;
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        host = text.left(colon);
        portText = text.mid(colon + 1);
        if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
            host = host.mid(1, host.size() - 2);
        else if (host.contains(QLatin1Char(':')))
            host.clear(); // an IPv6 address must stand in brackets before its port
    }
    bool ok = false;
    const uint n = portText.toUInt(&ok);
    QHostAddress a;
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        a = QHostAddress::LocalHost;
    else
        a = QHostAddress(host);
    if (!ok || n < 1 || n > 65535 || a.isNull()) {
        *error = QStringLiteral("--metrics takes PORT or ADDRESS:PORT (a numeric address, [IPv6] in brackets), "
                                "not \"%1\"")
                     .arg(text);
        return false;
    }
    *address = a;
    *port = quint16(n);
    return true;
}

MetricsServer::MetricsServer(std::function<QByteArray()> page, QObject *parent)
    : QObject(parent)
    , m_page(std::move(page))
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &MetricsServer::onNewConnection);
}

bool MetricsServer::listen(const QHostAddress &address, quint16 port) { return m_server->listen(address, port); }

QString MetricsServer::errorString() const { return m_server->errorString(); }

quint16 MetricsServer::port() const { return m_server->serverPort(); }

int MetricsServer::connectionCount() const
{
    return m_server->findChildren<QTcpSocket *>(QString(), Qt::FindDirectChildrenOnly).size();
}

void MetricsServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        // The sockets are the server's children in the order they came.
        const QList<QTcpSocket *> open = m_server->findChildren<QTcpSocket *>(QString(), Qt::FindDirectChildrenOnly);
        // The new socket is last, so only older ones go: with 33 open, 33 - 32 = 1 and only the
        // oldest is closed. Deleting at once rather than later takes it out of the next
        // findChildren.
        for (int i = 0; i < open.size() - kMaxConnections; ++i) {
            open.at(i)->abort();
            delete open.at(i);
        }
        // Qt stops reading from the socket once this much waits unread.
        socket->setReadBufferSize(kMaxRequestBytes);
        // The answer leaves whole at once, not its last segment after the peer's delayed ACK.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // The socket is the timer's context, so a socket deleted earlier cancels this.
        QTimer::singleShot(kConnectionTimeoutMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        // Bytes that arrived before readyRead was connected are looked at now.
        onReadyRead(socket);
    }
}

void MetricsServer::onReadyRead(QTcpSocket *socket)
{
    // Peeked, not read, so each readyRead examines the whole head again; the read-buffer cap keeps
    // it at kMaxRequestBytes at most.
    const QByteArray head = socket->peek(kMaxRequestBytes);
    int end = head.indexOf("\r\n\r\n");
    if (end < 0)
        end = head.indexOf("\n\n");
    // No blank line yet: a complete first line without HTTP/1. gets 400 at once, a full buffer
    // gets 431, and anything else waits for more bytes.
    if (end < 0) {
        const int lineEnd = head.indexOf('\n');
        if (lineEnd >= 0 && !head.left(lineEnd).trimmed().contains(" HTTP/1."))
            answer(socket, "400 Bad Request", "not an HTTP request\n", "text/plain");
        else if (head.size() >= kMaxRequestBytes)
            answer(socket, "431 Request Header Fields Too Large", "request too large\n", "text/plain");
        return;
    }
    // trimmed drops the \r. "GET /metrics HTTP/1.1" splits into three parts, while two spaces in a
    // row give an empty part and a 400.
    const QList<QByteArray> line = head.left(head.indexOf('\n')).trimmed().split(' ');
    if (line.size() != 3 || !line.at(2).startsWith("HTTP/1.")) {
        answer(socket, "400 Bad Request", "not an HTTP request\n", "text/plain");
        return;
    }
    const QByteArray &target = line.at(1);
    // "/metrics?name=x" is served with its query ignored; HEAD or POST to /metrics gets 404.
    if (line.at(0) == "GET" && (target == "/metrics" || target.startsWith("/metrics?")))
        answer(socket, "200 OK", m_page(), kPageType);
    else
        answer(socket, "404 Not Found", "only /metrics is here\n", "text/plain");
}

void MetricsServer::answer(QTcpSocket *socket, const QByteArray &status, const QByteArray &body, const QByteArray &type)
{
    // Later bytes on this connection get no second answer.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    QByteArray response = "HTTP/1.1 " + status + "\r\nContent-Type: " + type +
        "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
    response += body;
    socket->write(response);
    // Into the kernel now rather than on the loop's next pass.
    socket->flush();
    // Closes once written; the connection's time limit ends a client that never reads.
    socket->disconnectFromHost();
}

} // namespace dvs

#include "moc_metricsserver.cpp"
