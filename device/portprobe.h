// Whether the device behind a port name is there, for waiting on a lost
// port: a serial port is in the system's list (or its path exists), a
// capture file exists, a serial device server accepts a connection. Looking
// never blocks: a network port answers once its trial connection is through.
#pragma once

#include <QObject>
#include <QString>

class QTcpSocket;

namespace dvs {

class PortProbe : public QObject
{
    Q_OBJECT

public:
    explicit PortProbe(QObject *parent = nullptr);

    // Looks once; present() follows when the port is there. A look at a
    // network port that is still under way is not started again.
    void look(const QString &portName);
    void cancel();

signals:
    void present(const QString &portName);

private:
    QTcpSocket *m_trial = nullptr;
    QString m_trialName;
};

} // namespace dvs
