#include "panel/reconnectwatcher.h"

#include "device/portprobe.h"

namespace dvs {

namespace {

// Well inside the 2 s in which a replugged device should be back in use.
const int kPollIntervalMs = 500;

} // namespace

ReconnectWatcher::ReconnectWatcher(QObject *parent)
    : QObject(parent)
    , m_probe(new PortProbe(this))
{
    m_timer.setInterval(kPollIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { m_probe->look(m_portName); });
    connect(m_probe, &PortProbe::present, this, [this](const QString &name) {
        if (isWatching() && name == m_portName)
            emit deviceBack(name);
    });
}

void ReconnectWatcher::watch(const QString &portName)
{
    m_portName = portName;
    m_timer.start();
}

void ReconnectWatcher::stop()
{
    m_timer.stop();
    m_probe->cancel();
}

} // namespace dvs

#include "moc_reconnectwatcher.cpp"
