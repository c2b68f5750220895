#pragma once

#include <QList>
#include <QObject>
#include <QSerialPortInfo>

#include <future>

namespace dvs {

// The machine's serial ports, listed on a thread of their own. udev takes
// some 20 ms to list them (every tty of the machine is looked at), which the
// window would otherwise spend before it first shows, and again at every
// refresh of the port list while the port is closed. The first scan starts
// when the object is made, which the program does before it builds anything
// else; later scans start on request and end with finished().
class PortScan : public QObject
{
    Q_OBJECT

public:
    explicit PortScan(QObject *parent = nullptr);
    // Waits for a scan still running.
    ~PortScan() override;

    // The newest scan's ports, waiting for a scan that is running.
    QList<QSerialPortInfo> ports();
    // Starts another scan unless one runs; finished() follows on this
    // object's thread.
    void start();

    // A scan on the calling thread, for a list that must be current now.
    static QList<QSerialPortInfo> scanNow();

signals:
    void finished();

private:
    void collect();

    std::future<QList<QSerialPortInfo>> m_running;
    QList<QSerialPortInfo> m_latest;
};

} // namespace dvs
