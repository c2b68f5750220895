#include "device/serialtransport.h"

#include "device/linesettings.h"

#ifdef Q_OS_UNIX
#include <poll.h>
#endif

namespace dvs {

namespace {

// A device that is gone fails each read at once: hundreds of errors in a few
// milliseconds. A line shared with another reader fails a read only now and
// then, when the other reader took the bytes first.
const int kLostAfterErrors = 200;
const int kErrorWindowMs = 100;

// Whether the kernel reports the open device hung up or failed: an
// unplugged adapter and a pseudo-terminal whose far end closed both do.
bool deviceHungUp(qintptr handle)
{
#ifdef Q_OS_UNIX
    pollfd probe {int(handle), POLLIN, 0};
    return ::poll(&probe, 1, 0) > 0 && (probe.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
#else
    Q_UNUSED(handle)
    return false;
#endif
}

} // namespace

SerialTransport::SerialTransport(QObject *parent)
    : Transport(parent)
    , m_port(new QSerialPort(this))
{
    applyLineSettings(m_port);
    // Any byte shows the device is there: the count of barren errors restarts.
    connect(m_port, &QSerialPort::readyRead, this, [this] { m_barrenErrors = 0; });
    connect(m_port, &QSerialPort::errorOccurred, this, &SerialTransport::onError);
}

void SerialTransport::setPortName(const QString &name)
{
    m_name = name;
    m_port->setPortName(name);
}

bool SerialTransport::open()
{
    m_barrenErrors = 0;
    if (!m_port->open(QIODevice::ReadWrite))
        return false;
    paceReads();
    return true;
}

void SerialTransport::close() { m_port->close(); }

PortOpenFailure SerialTransport::openFailure() const
{
    return diagnoseOpenFailure(m_name, m_port->error(), m_port->errorString());
}

// clear() flushes the device's queue (tcflush) rather than reading it:
// reading "whatever is readable" never ends on a device whose far end has
// gone, which reads as end of file forever.
void SerialTransport::discardInput()
{
    if (m_port->isOpen())
        m_port->clear(QSerialPort::Input);
}

// A read error closes the port only when the device is really gone: the
// kernel reports it hung up, or the errors come back to back with no byte
// between them. An I/O error (ResourceError, as from an unplugged adapter)
// always does. The port is closed from the event loop rather than from inside
// its own notification. Other errors, such as modem-line calls that a
// pseudo-terminal does not support, are harmless. A read that finds nothing
// after a flush of the input that raced with the port's read notification is
// no loss either, by the same rule.
void SerialTransport::onError(QSerialPort::SerialPortError error)
{
    if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError)
        return;
    if (!m_port->isOpen() || m_lossPending)
        return;
    const bool manyErrors = error == QSerialPort::ReadError && errorsWithoutData();
    if (error == QSerialPort::ReadError && !manyErrors && !deviceHungUp(m_port->handle()))
        return; // a shared line: the next bytes come with the next readyRead
    m_lossPending = true;
    QString reason;
    if (error == QSerialPort::ResourceError)
        reason = tr("设备输入输出出错（%1）").arg(m_port->errorString());
    else if (manyErrors)
        reason = tr("设备反复读取失败且没有数据（%1）").arg(m_port->errorString());
    else
        reason = tr("设备已不在（挂断）");
    QMetaObject::invokeMethod(
        this, [this, reason] { dropLostPort(reason); }, Qt::QueuedConnection);
}

bool SerialTransport::errorsWithoutData()
{
    if (m_barrenErrors == 0 || m_barrenSince.elapsed() > kErrorWindowMs) {
        m_barrenErrors = 0;
        m_barrenSince.start();
    }
    return ++m_barrenErrors >= kLostAfterErrors;
}

void SerialTransport::dropLostPort(const QString &reason)
{
    m_lossPending = false;
    m_barrenErrors = 0;
    if (!m_port->isOpen())
        return; // closed by its owner meanwhile
    m_port->close();
    emit lost(reason);
}

} // namespace dvs

#include "moc_serialtransport.cpp"
