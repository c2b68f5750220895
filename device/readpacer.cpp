#include "device/readpacer.h"

#include <QEvent>
#include <QIODevice>
#include <QSocketNotifier>

namespace dvs {

ReadPacer::ReadPacer(int intervalMs, QObject *parent)
    : QObject(parent)
    , m_intervalMs(intervalMs)
{
    m_resume.setSingleShot(true);
    m_resume.setTimerType(Qt::PreciseTimer);
    connect(&m_resume, &QTimer::timeout, this, &ReadPacer::resume);
}

void ReadPacer::watch(QIODevice *device)
{
    if (m_notifier)
        m_notifier->removeEventFilter(this);
    if (m_device)
        disconnect(m_device, nullptr, this, nullptr);
    m_resume.stop();
    m_notifier = nullptr;
    m_device = device;
    m_bytesCame = false;
    for (QSocketNotifier *notifier : device->findChildren<QSocketNotifier *>()) {
        if (notifier->type() == QSocketNotifier::Read) {
            m_notifier = notifier;
            break;
        }
    }
    if (!m_notifier)
        return;
    m_notifier->installEventFilter(this);
    connect(device, &QIODevice::readyRead, this, [this] {
        m_bytesCame = true;
        m_sinceBytes.start();
    });
}

bool ReadPacer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_notifier || event->type() != QEvent::SockAct)
        return false;
    if (m_bytesCame) {
        const qint64 rest = m_intervalMs - m_sinceBytes.elapsed();
        if (rest > 0) {
            // Disabled, the notifier stops waking the loop while it waits.
            m_notifier->setEnabled(false);
            m_resume.start(int(rest));
            ++m_heldBack;
            return true;
        }
    }
    m_bytesCame = false; // set again by the bytes this notification brings
    return false;
}

void ReadPacer::resume()
{
    if (m_notifier && m_device && m_device->isOpen())
        m_notifier->setEnabled(true);
}

} // namespace dvs

#include "moc_readpacer.cpp"
