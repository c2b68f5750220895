/*
 * Tells, without blocking, whether the device behind a port name is there. Serial names are found
 * in the system list or on disk, and capture files on disk; both answer at once. Network ports get
 * a trial TCP connection whose success emits present(). At most one trial runs at a time, held in
 * m_trial with its name. A look at another network port, or cancel(), aborts it.
 */
#include "device/portprobe.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QTcpSocket>

#include "device/replaytransport.h"
#include "device/tcptransport.h"
#include "device/transportfactory.h"

namespace dvs {

namespace {

bool serialPortPresent(const QString &portName)
{
    // A path such as a pseudo-terminal is checked on disk, because no system list includes it.
    if (QDir::isAbsolutePath(portName))
        return QFileInfo::exists(portName);
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        if (info.portName() == portName)
            return true;
    }
    return false;
}

} // namespace

PortProbe::PortProbe(QObject *parent)
    : QObject(parent)
{ }

void PortProbe::look(const QString &portName)
{
    if (portName.isEmpty())
        return;
    switch (portKind(portName)) {
    case PortKind::Serial:
        if (serialPortPresent(portName))
            emit present(portName);
        return;
    case PortKind::Replay:
        // The scheme prefix is cut off, leaving the capture file's path.
        if (QFileInfo::exists(portName.mid(int(qstrlen(ReplayTransport::kScheme)))))
            emit present(portName);
        return;
    case PortKind::Tcp:
        break;
    }
    QString host;
    quint16 port = 0;
    // A name that does not parse as host and port never counts as present, and no signal follows.
    if (!parseTcpPortName(portName, &host, &port))
        return;
    if (m_trial && m_trialName == portName)
        return; // still connecting
    // The trial for a different network port is dropped, so at most one is pending.
    cancel();
    m_trial = new QTcpSocket(this);
    m_trialName = portName;
    // The lambdas keep this copy to compare against, because m_trial may hold a newer socket by
    // the time they run.
    QTcpSocket *trial = m_trial;
    connect(trial, &QTcpSocket::connected, this, [this, trial, portName] {
        cancel(); // the link makes its own connection; a server may take only one
        emit present(portName);
    });
    connect(trial, &QTcpSocket::errorOccurred, this, [this, trial] {
        if (trial == m_trial)
            cancel();
    });
    trial->connectToHost(host, port);
}

void PortProbe::cancel()
{
    if (!m_trial)
        return;
    // Disconnecting first keeps abort()'s own error signal out of the lambdas. deleteLater() is
    // needed because this can run inside the socket's own signal.
    m_trial->disconnect(this);
    m_trial->abort();
    m_trial->deleteLater();
    m_trial = nullptr;
    m_trialName.clear();
}

} // namespace dvs

#include "moc_portprobe.cpp"
