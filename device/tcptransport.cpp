#include "device/tcptransport.h"

#include <QUrl>

namespace dvs {

bool parseTcpPortName(const QString &name, QString *host, quint16 *port)
{
    const QUrl url(name, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("tcp") || url.host().isEmpty())
        return false;
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return false;
    if (!url.path().isEmpty() && url.path() != QLatin1String("/"))
        return false;
    const int number = url.port();
    if (number < 1 || number > 65535)
        return false;
    *host = url.host();
    *port = quint16(number);
    return true;
}

TcpTransport::TcpTransport(QObject *parent)
    : Transport(parent)
    , m_socket(new QTcpSocket(this))
{
    connect(m_socket, &QAbstractSocket::disconnected, this, &TcpTransport::onConnectionEnded);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &TcpTransport::onConnectionEnded);
}

bool TcpTransport::open()
{
    m_failure = PortOpenFailure();
    QString host;
    quint16 port = 0;
    if (!parseTcpPortName(m_name, &host, &port)) {
        m_failure.kind = PortOpenFailure::BadAddress;
        m_failure.systemError = tr("应为 tcp://主机:端口");
        return false;
    }
    m_lossPending = false;
    m_connected = false;
    m_socket->connectToHost(host, port);
    if (m_socket->waitForConnected(kConnectTimeoutMs)) {
        // Frames are small and a command waits for its answer: no batching.
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_connected = true;
        paceReads();
        return true;
    }
    switch (m_socket->error()) {
    case QAbstractSocket::HostNotFoundError:
        m_failure.kind = PortOpenFailure::HostNotFound;
        break;
    case QAbstractSocket::ConnectionRefusedError:
        m_failure.kind = PortOpenFailure::Refused;
        break;
    case QAbstractSocket::SocketTimeoutError:
        m_failure.kind = PortOpenFailure::TimedOut;
        break;
    default:
        m_failure.kind = PortOpenFailure::Other;
        break;
    }
    m_failure.systemError = m_socket->errorString();
    shut();
    return false;
}

// abort() leaves the device open when the socket is already unconnected
// (after a failed connect, or once the server has closed its end).
void TcpTransport::shut()
{
    m_socket->abort();
    if (m_socket->isOpen())
        m_socket->close();
}

void TcpTransport::close()
{
    m_lossPending = false;
    m_connected = false;
    shut();
}

// The server closed the connection, or the network failed under it (errors
// while connecting are open()'s to report). Closed
// from the event loop, not inside the socket's own notification.
void TcpTransport::onConnectionEnded()
{
    if (!m_connected || m_lossPending)
        return;
    m_lossPending = true;
    const QString reason = tr("网络连接已断开（%1）").arg(m_socket->errorString());
    QMetaObject::invokeMethod(
        this,
        [this, reason] {
            if (!m_lossPending)
                return; // closed by its owner meanwhile
            m_lossPending = false;
            m_connected = false;
            shut();
            emit lost(reason);
        },
        Qt::QueuedConnection);
}

} // namespace dvs

#include "moc_tcptransport.cpp"
