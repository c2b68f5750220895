#include "panel/refreshcontroller.h"

#include <QPushButton>

#include "client/moduleclient.h"
#include "panel/portcontroller.h"

namespace dvs {

RefreshController::RefreshController(QPushButton *button, PortController *port, ModuleClient *client, QObject *parent)
    : QObject(parent)
    , m_button(button)
    , m_port(port)
    , m_client(client)
{
    // Opening again by hand does not start it: the operator presses it again.
    connect(client, &ModuleClient::pollingChanged, this, [this](bool polling) {
        m_button->setChecked(polling);
        emit runningChanged(polling);
    });
    // After the port's own notice (the port controller hears of it first).
    connect(client, &ModuleClient::reopened, this, [this] {
        if (m_client->isPolling())
            m_port->addToNotice(tr("实时刷新已恢复。"));
    });
}

void RefreshController::setRunning(bool on)
{
    if (on)
        m_client->startPolling(kIntervalMs, false);
    else
        m_client->stopPolling();
}

} // namespace dvs

#include "moc_refreshcontroller.cpp"
