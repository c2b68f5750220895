#include "device/cmdserver.h"

#include "device/linesettings.h"
#include "device/readingstream.h"

#ifdef Q_OS_UNIX
#include <poll.h>
#endif

using dvs::Device;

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

CmdServer::CmdServer(QObject *parent)
    : QObject(parent)
    , serialPort(new QSerialPort(this))
    , m_readings(new dvs::ReadingStream(this))
    , portName(QStringLiteral("COM1"))
{
    dvs::applyLineSettings(serialPort);
    serialPort->setPortName(QStringLiteral("COM5"));
    // Made first, so the decoded readings reach their consumers before the
    // raw frame reaches anyone who connects later.
    connect(this, &CmdServer::sig_sendResponse, m_readings, &dvs::ReadingStream::feed);
    connect(serialPort, &QSerialPort::readyRead, this, &CmdServer::sltReadData);
    connect(serialPort, &QSerialPort::errorOccurred, this, &CmdServer::sltPortError);
}

// The port is a child: its destructor closes the device and releases its lock.
CmdServer::~CmdServer() = default;

void CmdServer::setPortName(const QString &name)
{
    portName = name;
    serialPort->setPortName(name);
}

bool CmdServer::openPort()
{
    m_barrenErrors = 0;
    return serialPort->open(QIODevice::ReadWrite);
}

void CmdServer::closePort() { serialPort->close(); }

bool CmdServer::isPortOpen() const { return serialPort->isOpen(); }

QSerialPort::SerialPortError CmdServer::portError() const { return serialPort->error(); }

QString CmdServer::portErrorString() const { return serialPort->errorString(); }

void CmdServer::discardInput()
{
    // clear() flushes the device's queue (tcflush) rather than reading it:
    // reading "whatever is readable" never ends on a device whose far end
    // has gone, which reads as end of file forever.
    if (serialPort->isOpen())
        serialPort->clear(QSerialPort::Input);
    recvBuffer.clear();
}

bool CmdServer::waitForWritten(int msecs)
{
    while (serialPort->isOpen() && serialPort->bytesToWrite() > 0) {
        if (!serialPort->waitForBytesWritten(msecs))
            return false;
    }
    return serialPort->isOpen();
}

void CmdServer::sltReadData()
{
    const QByteArray bytes = serialPort->readAll();
    if (!bytes.isEmpty())
        m_barrenErrors = 0;
    recvBuffer.append(bytes);
    // A receiver may send a command and so clear the buffer; next() then stops.
    QByteArray frame;
    while (recvBuffer.next(&frame))
        emit sig_sendResponse(frame);
}

void CmdServer::send(quint8 code, quint16 value, BufferOnSend buffer)
{
    if (buffer == BufferOnSend::Clear)
        recvBuffer.clear();
    // A closed port takes nothing; the command is lost without a word.
    if (serialPort->isOpen())
        serialPort->write(dvs::commandFrame(code, value));
}

void CmdServer::switchPump(Device device, bool on) { send(on ? dvs::pumpOnCode(device) : dvs::pumpOffCode(device), 0); }

void CmdServer::switchLaserPump(bool on) { switchPump(Device::Laser, on); }
void CmdServer::switchProbeEdfaPump(bool on) { switchPump(Device::ProbeEdfa, on); }
void CmdServer::switchPulseEdfaPump(bool on) { switchPump(Device::PulseEdfa, on); }
void CmdServer::switchRamanPump(bool on) { switchPump(Device::Raman, on); }

// The laser set-point is the one command that leaves an unfinished reply in place.
void CmdServer::setCurrent(Device device, quint16 value)
{
    send(dvs::setPointCode(device), value, device == Device::Laser ? BufferOnSend::Keep : BufferOnSend::Clear);
}

void CmdServer::setLaserCurrent(quint16 value) { setCurrent(Device::Laser, value); }
void CmdServer::setProbeEdfaCurrent(quint16 value) { setCurrent(Device::ProbeEdfa, value); }
void CmdServer::setPulseEdfaCurrent(quint16 value) { setCurrent(Device::PulseEdfa, value); }
void CmdServer::setRamanCurrent(quint16 value) { setCurrent(Device::Raman, value); }
void CmdServer::requestParameters() { send(dvs::kParameterQuery, 0); }
void CmdServer::requestStatus() { send(dvs::kStatusQuery, 0); }

// A device that went away makes the port report read or resource errors
// without end, which spins the event loop; a line that another program also
// reads makes a read find nothing now and then (EAGAIN), which Qt reports
// with the same ReadError. So a read error closes the port only when the
// device is really gone: the kernel reports it hung up, or the errors come
// back to back with no byte between them. An I/O error (ResourceError, as
// from an unplugged adapter) always does. The port is closed from the event
// loop rather than from inside its own notification. Other errors, such as
// modem-line calls that a pseudo-terminal does not support, are harmless.
// A read that finds nothing after a flush of the input that raced with the
// port's read notification is no loss either, by the same rule.
void CmdServer::sltPortError(QSerialPort::SerialPortError error)
{
    if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError)
        return;
    if (!serialPort->isOpen() || m_portLossPending)
        return;
    const bool manyErrors = error == QSerialPort::ReadError && errorsWithoutData();
    if (error == QSerialPort::ReadError && !manyErrors && !deviceHungUp(serialPort->handle()))
        return; // a shared line: the next bytes come with the next readyRead
    m_portLossPending = true;
    QString reason;
    if (error == QSerialPort::ResourceError)
        reason = tr("设备输入输出出错（%1）").arg(serialPort->errorString());
    else if (manyErrors)
        reason = tr("设备反复读取失败且没有数据（%1）").arg(serialPort->errorString());
    else
        reason = tr("设备已不在（挂断）");
    QMetaObject::invokeMethod(
        this, [this, reason] { dropLostPort(reason); }, Qt::QueuedConnection);
}

bool CmdServer::errorsWithoutData()
{
    if (m_barrenErrors == 0 || m_barrenSince.elapsed() > kErrorWindowMs) {
        m_barrenErrors = 0;
        m_barrenSince.start();
    }
    return ++m_barrenErrors >= kLostAfterErrors;
}

void CmdServer::dropLostPort(const QString &reason)
{
    m_portLossPending = false;
    m_barrenErrors = 0;
    if (!serialPort->isOpen())
        return; // closed by its owner meanwhile
    serialPort->close();
    emit sig_portLost(reason);
}
