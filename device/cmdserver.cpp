#include "device/cmdserver.h"

#include "device/linesettings.h"
#include "device/readingstream.h"

using dvs::Device;

CmdServer::CmdServer(QObject *parent)
    : QObject(parent)
    , serialPort(new QSerialPort(this))
    , readingStream(new dvs::ReadingStream(this))
    , portName(QStringLiteral("COM1"))
{
    dvs::applyLineSettings(serialPort);
    serialPort->setPortName(QStringLiteral("COM5"));
    // Made first, so the decoded readings reach their consumers before the
    // raw frame reaches anyone who connects later.
    connect(this, &CmdServer::sig_sendResponse, readingStream, &dvs::ReadingStream::feed);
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

bool CmdServer::openPort() { return serialPort->open(QIODevice::ReadWrite); }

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
    m_readErrorsInRow = 0;
    recvBuffer.append(serialPort->readAll());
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
void CmdServer::setLaserCurrent(quint16 value) { send(dvs::setPointCode(Device::Laser), value, BufferOnSend::Keep); }

void CmdServer::setProbeEdfaCurrent(quint16 value) { send(dvs::setPointCode(Device::ProbeEdfa), value); }
void CmdServer::setPulseEdfaCurrent(quint16 value) { send(dvs::setPointCode(Device::PulseEdfa), value); }
void CmdServer::setRamanCurrent(quint16 value) { send(dvs::setPointCode(Device::Raman), value); }
void CmdServer::requestParameters() { send(dvs::kParameterQuery, 0); }
void CmdServer::requestStatus() { send(dvs::kStatusQuery, 0); }

// A device that went away makes the port report read or resource errors
// without end, which spins the event loop. The port is closed from the event
// loop rather than from inside its own notification. Other errors, such as
// modem-line calls that a pseudo-terminal does not support, are harmless.
// One read that finds nothing is not a loss either: it follows a flush of
// the input that raced with the port's read notification. A device that is
// gone fails every read, so the loss shows within a few turns of the loop.
void CmdServer::sltPortError(QSerialPort::SerialPortError error)
{
    if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError)
        return;
    if (error == QSerialPort::ReadError && ++m_readErrorsInRow < kReadErrorsForLoss)
        return;
    if (!serialPort->isOpen() || portLossPending)
        return;
    portLossPending = true;
    QMetaObject::invokeMethod(this, &CmdServer::dropLostPort, Qt::QueuedConnection);
}

void CmdServer::dropLostPort()
{
    portLossPending = false;
    m_readErrorsInRow = 0;
    if (!serialPort->isOpen())
        return; // closed by its owner meanwhile
    serialPort->close();
    emit sig_portLost();
}
