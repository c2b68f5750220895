#include "device/transport.h"

namespace dvs {

void Transport::discardInput()
{
    if (isOpen())
        device()->readAll();
}

bool Transport::waitForWritten(int msecs)
{
    QIODevice *d = device();
    while (d->isOpen() && d->bytesToWrite() > 0) {
        if (!d->waitForBytesWritten(msecs))
            return false;
    }
    return d->isOpen();
}

} // namespace dvs

#include "moc_transport.cpp"
