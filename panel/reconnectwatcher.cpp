#include "panel/reconnectwatcher.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

namespace dvs {

namespace {

// Well inside the 2 s in which a replugged device should be back in use.
const int kPollIntervalMs = 500;

} // namespace

ReconnectWatcher::ReconnectWatcher(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(kPollIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (isPresent(m_portName))
            emit deviceBack(m_portName);
    });
}

void ReconnectWatcher::watch(const QString &portName)
{
    m_portName = portName;
    m_timer.start();
}

void ReconnectWatcher::stop() { m_timer.stop(); }

bool ReconnectWatcher::isPresent(const QString &portName)
{
    if (portName.isEmpty())
        return false;
    if (QDir::isAbsolutePath(portName))
        return QFileInfo::exists(portName);
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        if (info.portName() == portName)
            return true;
    }
    return false;
}

} // namespace dvs
