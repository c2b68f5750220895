#include "panel/portscan.h"

#include <QMetaObject>

namespace dvs {

PortScan::PortScan(QObject *parent)
    : QObject(parent)
    , m_running(std::async(std::launch::async, &PortScan::scanNow))
{
}

PortScan::~PortScan()
{
    if (m_running.valid())
        m_running.wait();
}

QList<QSerialPortInfo> PortScan::scanNow() { return QSerialPortInfo::availablePorts(); }

QList<QSerialPortInfo> PortScan::ports()
{
    if (m_running.valid())
        collect();
    return m_latest;
}

void PortScan::start()
{
    if (m_running.valid())
        return;
    m_running = std::async(std::launch::async, [this] {
        QList<QSerialPortInfo> ports = scanNow();
        // Delivered on this object's thread; the destructor waits for the
        // scan first, so the object is still there for the call.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_running.valid()) {
                    collect();
                    emit finished();
                }
            },
            Qt::QueuedConnection);
        return ports;
    });
}

void PortScan::collect()
{
    m_latest = m_running.get(); // leaves m_running empty
}

} // namespace dvs

#include "moc_portscan.cpp"
