#include "panel/refreshcontroller.h"

#include <QPushButton>

#include "panel/portcontroller.h"

namespace dvs {

RefreshController::RefreshController(QPushButton *button, PortController *port, QObject *parent)
    : QObject(parent)
    , m_button(button)
    , m_port(port)
{
    connect(&m_timer, &QTimer::timeout, this, &RefreshController::due);
    // Opening again does not start it: the operator presses it again.
    connect(port, &PortController::closed, this, [this] {
        m_button->setChecked(false);
        setRunning(false);
    });
    connect(port, &PortController::lost, this, [this] { m_resume = m_button->isChecked(); });
    connect(port, &PortController::reopened, this, [this] {
        if (!m_resume)
            return;
        m_resume = false;
        m_button->setChecked(true);
        setRunning(true);
        m_port->addToNotice(tr("实时刷新已恢复。"));
    });
}

void RefreshController::setRunning(bool on)
{
    if (on)
        m_timer.start(kIntervalMs);
    else
        m_timer.stop();
    emit runningChanged(on);
}

} // namespace dvs

#include "moc_refreshcontroller.cpp"
