// The module on a serial port at 115200 8N1: the default transport.
//
// A device that goes away while open (an unplugged adapter, a pseudo-terminal
// whose far end closed) makes the port report errors without end, which spins
// the event loop; a line that another program also reads makes a read find
// nothing now and then, which Qt reports the same way. This tells the two
// apart, closes a lost port from the event loop and reports it once.
#pragma once

#include <QElapsedTimer>
#include <QSerialPort>

#include "device/transport.h"

namespace dvs {

class SerialTransport : public Transport
{
    Q_OBJECT

public:
    explicit SerialTransport(QObject *parent = nullptr);

    void setPortName(const QString &name) override;
    bool open() override;
    void close() override;
    QIODevice *device() const override { return m_port; }
    PortOpenFailure openFailure() const override;
    void discardInput() override;
    QSerialPort *port() const { return m_port; }

private:
    void onError(QSerialPort::SerialPortError error);
    void dropLostPort(const QString &reason);
    bool errorsWithoutData();

    QSerialPort *m_port;
    QString m_name;
    bool m_lossPending = false;
    // Read errors since the last byte arrived, counted within a short window:
    // a device that is gone fails every read at once and without end.
    int m_barrenErrors = 0;
    QElapsedTimer m_barrenSince;
};

} // namespace dvs
