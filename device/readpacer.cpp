#include "device/readpacer.h"

#include <QCoreApplication>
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
    connect(device, &QIODevice::readyRead, this, [this] { m_bytesCame = true; });
}

// The notification is handed on to the device here, so that the pause can
// begin as soon as the device has read: the notifier is then off until the
// interval has passed, and the bytes that come meanwhile wake nothing. (A
// pause begun only at the next notification would cost a pass of the event
// loop for every read.)
bool ReadPacer::eventFilter(QObject *watched, QEvent *event)
{
    if (m_forwarding || watched != m_notifier || event->type() != QEvent::SockAct)
        return false;
    m_bytesCame = false; // set by the bytes this notification brings
    m_forwarding = true;
    QCoreApplication::sendEvent(watched, event);
    m_forwarding = false;
    // Closed meanwhile, the device may have taken its notifier with it.
    if (m_bytesCame && m_notifier && m_device && m_device->isOpen()) {
        m_notifier->setEnabled(false);
        m_resume.start(m_intervalMs);
        ++m_heldBack;
    }
    return true;
}

void ReadPacer::resume()
{
    if (m_notifier && m_device && m_device->isOpen())
        m_notifier->setEnabled(true);
}

} // namespace dvs

#include "moc_readpacer.cpp"
