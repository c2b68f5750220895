// The link to the module: owns the transport (the serial port, unless the
// port name says otherwise), writes one command frame per operator command,
// and hands every response frame that arrives to sig_sendResponse, one
// emission per frame, in order.
#pragma once

#include <QObject>
#include <QString>

#include "device/portaccess.h"
#include "device/protocol.h"
#include "device/responseframer.h"

namespace dvs {
class ReadingStream;
class Transport;
} // namespace dvs

class CmdServer : public QObject
{
    Q_OBJECT

public:
    explicit CmdServer(QObject *parent = nullptr);
    ~CmdServer() override;

    // Applies at the next openPort(); an open port stays on its device. The
    // name chooses the transport: "tcp://HOST:PORT", "replay:FILE", else a
    // serial port.
    void setPortName(const QString &name);
    // The transport for every port name from now on, whatever the name says
    // (a test's in-memory line); taken over as a child, the old one deleted.
    void setTransport(dvs::Transport *transport);
    dvs::Transport *transport() const { return serialPort; }
    bool openPort(); // read-write; the open's own result
    void closePort();
    bool isPortOpen() const;
    // The name handed to setPortName last; before the first, the device a
    // link opens when it is given none (COM5).
    QString currentPortName() const { return portName; }
    // Why the last open failed, in terms a user can act on.
    dvs::PortOpenFailure openFailure() const;
    // The transport's own text for its last error.
    QString portErrorString() const;
    // Drops every byte received and not yet handed out, in the device's
    // input queue and in the framer: an answer that comes late to an earlier
    // request is not taken for the answer to the next one.
    void discardInput();
    // Waits until the commands written so far have left for the device;
    // false when the port is closed or the write failed or timed out.
    bool waitForWritten(int msecs);
    // While the module floods the line, read it at most once this interval
    // (0: at every notification), on this transport and every later one.
    void setReadInterval(int intervalMs);
    // Bytes received and not yet handed out as a frame or dropped.
    int pendingBytes() const { return recvBuffer.buffered(); }
    // Every status and parameter frame of sig_sendResponse, decoded once.
    dvs::ReadingStream *readings() const { return m_readings; }

    // Each writes one command frame; all but setLaserCurrent first drop any
    // unfinished reply, so it cannot be joined to the answer of this command.
    void switchLaserPump(bool on);
    void switchProbeEdfaPump(bool on);
    void switchPulseEdfaPump(bool on);
    void switchRamanPump(bool on);
    void setLaserCurrent(quint16 value);
    void setProbeEdfaCurrent(quint16 value);
    void setPulseEdfaCurrent(quint16 value);
    void setRamanCurrent(quint16 value);
    void requestParameters();
    void requestStatus();
    // The same commands by device, for callers that hold one.
    void switchPump(dvs::Device device, bool on);
    void setCurrent(dvs::Device device, quint16 value);

    static quint16 crc16(const uchar *data, int length) { return dvs::crc16(data, length); }

signals:
    void sig_sendResponse(QByteArray frame);
    // The open device went away (adapter unplugged, far end closed); the port
    // has been closed. Once per loss, with the reason in the operator's words.
    void sig_portLost(const QString &reason);
    // The raw traffic, for a capture: each write as sent, each read as it
    // came (before framing).
    void sig_bytesSent(const QByteArray &bytes);
    void sig_bytesReceived(const QByteArray &bytes);

public slots:
    void sltReadData();

private:
    enum class BufferOnSend { Clear, Keep };
    void send(quint8 code, quint16 value, BufferOnSend buffer = BufferOnSend::Clear);
    void adopt(dvs::Transport *transport);

    // Named serialPort by the module's contract; the serial transport unless
    // the port name or setTransport() chose another.
    dvs::Transport *serialPort = nullptr;
    dvs::ReadingStream *m_readings;
    dvs::ResponseFramer recvBuffer;
    QString portName;
    // The port name's transport does not match serialPort yet: replaced at
    // the next openPort(), as an open port stays on its device.
    bool m_transportStale = false;
    bool m_transportFixed = false;
    int m_readIntervalMs = 0;
};
