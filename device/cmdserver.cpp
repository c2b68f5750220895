#include "device/cmdserver.h"

#include "device/readingstream.h"
#include "device/transport.h"
#include "device/transportfactory.h"

using dvs::Device;

namespace {

// The device that a link given no port name opens, and its name until then.
const char kDefaultPortName[] = "COM5";

} // namespace

CmdServer::CmdServer(QObject *parent)
    : QObject(parent)
    , m_readings(new dvs::ReadingStream(this))
    , portName(QLatin1String(kDefaultPortName))
{
    adopt(dvs::createTransport(QString(), this));
    serialPort->setPortName(portName);
    // Made first, so the decoded readings reach their consumers before the
    // raw frame reaches anyone who connects later.
    connect(this, &CmdServer::sig_sendResponse, m_readings, &dvs::ReadingStream::feed);
}

// The transport is a child: its destructor closes the device and releases its lock.
CmdServer::~CmdServer() = default;

void CmdServer::adopt(dvs::Transport *transport)
{
    // Later, not now: the old transport may be the sender of the signal
    // whose receiver opens the next port.
    if (serialPort) {
        disconnect(serialPort, nullptr, this, nullptr);
        disconnect(serialPort->device(), nullptr, this, nullptr);
        serialPort->close();
        serialPort->deleteLater();
    }
    serialPort = transport;
    serialPort->setParent(this);
    serialPort->setReadInterval(m_readIntervalMs);
    connect(serialPort->device(), &QIODevice::readyRead, this, &CmdServer::sltReadData);
    connect(serialPort, &dvs::Transport::lost, this, &CmdServer::sig_portLost);
}

void CmdServer::setPortName(const QString &name)
{
    portName = name;
    m_transportStale = !m_transportFixed && !dvs::transportFits(serialPort, name);
    if (!m_transportStale)
        serialPort->setPortName(name);
}

void CmdServer::setTransport(dvs::Transport *transport)
{
    adopt(transport);
    m_transportFixed = true;
    m_transportStale = false;
    serialPort->setPortName(portName);
}

bool CmdServer::openPort()
{
    if (m_transportStale && !serialPort->isOpen()) {
        adopt(dvs::createTransport(portName, this));
        serialPort->setPortName(portName);
        m_transportStale = false;
    }
    return serialPort->open();
}

void CmdServer::closePort() { serialPort->close(); }

bool CmdServer::isPortOpen() const { return serialPort->isOpen(); }

dvs::PortOpenFailure CmdServer::openFailure() const { return serialPort->openFailure(); }

QString CmdServer::portErrorString() const { return serialPort->errorString(); }

void CmdServer::discardInput()
{
    serialPort->discardInput();
    recvBuffer.clear();
}

void CmdServer::setReadInterval(int intervalMs)
{
    m_readIntervalMs = intervalMs;
    serialPort->setReadInterval(intervalMs);
}

bool CmdServer::waitForWritten(int msecs) { return serialPort->waitForWritten(msecs); }

void CmdServer::sltReadData()
{
    const QByteArray bytes = serialPort->device()->readAll();
    if (!bytes.isEmpty())
        emit sig_bytesReceived(bytes);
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
    if (!serialPort->isOpen())
        return;
    const QByteArray frame = dvs::commandFrame(code, value);
    serialPort->device()->write(frame);
    emit sig_bytesSent(frame);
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

#include "moc_cmdserver.cpp"
