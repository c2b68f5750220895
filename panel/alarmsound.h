// The audible signal: a beep every few seconds while an alarm waits for its
// acknowledgement. Off until the operator switches it on.
#pragma once

#include <QObject>
#include <QTimer>

namespace dvs {
class AlarmEngine;
}

namespace dvs {

class AlarmSound : public QObject
{
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 2000;

    explicit AlarmSound(const dvs::AlarmEngine *engine, QObject *parent = nullptr);

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool isSounding() const { return m_timer.isActive(); }

signals:
    void beeped();

private:
    void follow();

    const dvs::AlarmEngine *m_engine;
    QTimer m_timer;
    bool m_enabled = false;
};

} // namespace dvs
