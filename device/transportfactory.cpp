/*
 * Turns a port name into a transport kind by its prefix, then builds or checks a transport of that
 * kind; both judge the name through portKind.
 */
#include "device/transportfactory.h"

#include "device/replaytransport.h"
#include "device/serialtransport.h"
#include "device/tcptransport.h"

namespace dvs {

PortKind portKind(const QString &portName)
{
    if (portName.startsWith(QLatin1String("tcp://"), Qt::CaseInsensitive))
        return PortKind::Tcp;
    if (portName.startsWith(QLatin1String(ReplayTransport::kScheme)))
        return PortKind::Replay;
    return PortKind::Serial;
}

Transport *createTransport(const QString &portName, QObject *parent)
{
    Transport *transport = nullptr;
    switch (portKind(portName)) {
    case PortKind::Tcp:
        transport = new TcpTransport(parent);
        break;
    case PortKind::Replay:
        transport = new ReplayTransport(parent);
        break;
    case PortKind::Serial:
        transport = new SerialTransport(parent);
        break;
    }
    // An empty name leaves the new transport's name unset, to be given later through
    // setPortName().
    if (!portName.isEmpty())
        transport->setPortName(portName);
    return transport;
}

bool transportFits(const Transport *transport, const QString &portName)
{
    switch (portKind(portName)) {
    case PortKind::Tcp:
        return qobject_cast<const TcpTransport *>(transport) != nullptr;
    case PortKind::Replay:
        return qobject_cast<const ReplayTransport *>(transport) != nullptr;
    case PortKind::Serial:
        // Serial breaks out of the switch to the cast below.
        break;
    }
    return qobject_cast<const SerialTransport *>(transport) != nullptr;
}

} // namespace dvs
