// The module behind a serial device server (ser2net, a serial-to-Ethernet
// box): raw bytes over TCP, named "tcp://HOST:PORT". The line settings are
// the server's. A connection that ends while open is a lost port, reported
// once, as an unplugged adapter is.
#pragma once

#include <QTcpSocket>

#include "device/transport.h"

namespace dvs {

class TcpTransport : public Transport
{
    Q_OBJECT

public:
    explicit TcpTransport(QObject *parent = nullptr);

    void setPortName(const QString &name) override { m_name = name; }
    bool open() override;
    void close() override;
    QIODevice *device() const override { return m_socket; }
    PortOpenFailure openFailure() const override { return m_failure; }

    // How long open() waits for the connection.
    static constexpr int kConnectTimeoutMs = 5000;

private:
    void onConnectionEnded();
    void shut();

    QTcpSocket *m_socket;
    QString m_name;
    PortOpenFailure m_failure;
    bool m_connected = false;
    bool m_lossPending = false;
};

// HOST and PORT of "tcp://HOST:PORT"; false when the name is not of that
// form (no host, a port outside 1..65535, a path, a user or a query).
bool parseTcpPortName(const QString &name, QString *host, quint16 *port);

} // namespace dvs
