#include "device/transportfactory.h"

#include "device/serialtransport.h"

namespace dvs {

Transport *createTransport(const QString &portName, QObject *parent)
{
    Transport *transport = new SerialTransport(parent);
    if (!portName.isEmpty())
        transport->setPortName(portName);
    return transport;
}

bool transportFits(const Transport *transport, const QString &portName)
{
    Q_UNUSED(portName)
    return qobject_cast<const SerialTransport *>(transport) != nullptr;
}

} // namespace dvs
