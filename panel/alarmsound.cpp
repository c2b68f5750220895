/*
 * Beeps while the switch is on and the engine has unacknowledged alarms. follow runs on each
 * transition and on setEnabled; it beeps at once and starts the repeating timer when sound should
 * begin, and stops the timer when it should end. The timer's activity is the sounding state, so
 * calls that change nothing add no beep.
 */
#include "panel/alarmsound.h"

#include <QApplication>

#include "alarms/alarmengine.h"

namespace dvs {

AlarmSound::AlarmSound(const dvs::AlarmEngine *engine, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
{
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        QApplication::beep();
        emit beeped();
    });
    connect(engine, &dvs::AlarmEngine::transition, this, &AlarmSound::follow);
}

void AlarmSound::setEnabled(bool enabled)
{
    m_enabled = enabled;
    follow();
}

void AlarmSound::follow()
{
    const bool sound = m_enabled && m_engine->unacknowledgedCount() > 0;
    if (sound == m_timer.isActive())
        return;
    if (sound) {
        QApplication::beep(); // at once, then every interval
        emit beeped();
        m_timer.start();
    } else {
        m_timer.stop();
    }
}

} // namespace dvs

#include "moc_alarmsound.cpp"
