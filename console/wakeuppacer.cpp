/*
 * Hooks the thread's event dispatcher so that each time the loop is about to block, the thread
 * first sleeps out the rest of the interval since the last pass.
 */
#include "console/wakeuppacer.h"

#include <QAbstractEventDispatcher>
#include <QThread>

#include <chrono>
#include <thread>

namespace dvs {

WakeupPacer::WakeupPacer(int intervalMs, QObject *parent)
    : QObject(parent)
    , m_intervalMs(intervalMs)
{
    m_sinceLook.start();
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
    if (dispatcher)
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &WakeupPacer::pause, Qt::DirectConnection);
}

void WakeupPacer::pause()
{
    emit aboutToPause();
    // Example: with a 20 ms interval and 6 ms elapsed, it sleeps 14 ms; after 20 ms or more it
    // does not sleep.
    const qint64 restNs = qint64(m_intervalMs) * 1000000 - m_sinceLook.nsecsElapsed();
    if (restNs > 0)
        std::this_thread::sleep_for(std::chrono::nanoseconds(restNs)); // through signals too
    m_sinceLook.restart();
    emit resumed();
}

} // namespace dvs

#include "moc_wakeuppacer.cpp"
