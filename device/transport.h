// The byte stream between the link and the module, whatever carries it: a
// serial port, a TCP connection to a serial device server, a capture played
// back, or a pair of in-process devices in a test. The link reads and writes
// device() and learns of a lost connection through lost(); how a loss is
// noticed, and why an open failed, is the transport's own business.
#pragma once

#include <QIODevice>
#include <QObject>
#include <QString>

#include "device/portaccess.h"

namespace dvs {

class ReadPacer;

class Transport : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The port name as the user gives it ("ttyUSB0", "tcp://host:port", ...);
    // it applies at the next open(), an open connection stays where it is.
    virtual void setPortName(const QString &name) = 0;
    virtual bool open() = 0; // read-write; false with openFailure() saying why
    virtual void close() = 0;
    virtual QIODevice *device() const = 0;
    bool isOpen() const { return device()->isOpen(); }
    // Why the last open() failed, in terms a user can act on.
    virtual PortOpenFailure openFailure() const = 0;
    QString errorString() const { return device()->errorString(); }
    // Drops what has arrived and not been read yet.
    virtual void discardInput();
    // Waits until what was written has left; false when closed, failed or timed out.
    virtual bool waitForWritten(int msecs);
    // While bytes keep coming, the line is read at most once this interval
    // (dvs::ReadPacer); 0, the default, reads each notification at once.
    // Applies from the next open() on, and at once to an open device.
    void setReadInterval(int intervalMs);
    int readInterval() const { return m_readIntervalMs; }
    const ReadPacer *readPacer() const { return m_pacer; }

signals:
    // The far end went away; the transport has already closed the device.
    // Once per loss, with the reason in the operator's words.
    void lost(const QString &reason);

protected:
    // Called by a transport whose device has just opened: its read
    // notifier is new.
    void paceReads();

private:
    int m_readIntervalMs = 0;
    ReadPacer *m_pacer = nullptr;
};

} // namespace dvs
