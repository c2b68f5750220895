// "实时刷新": a status query every second while it is pressed, the first one
// a second after the press. The module client polls; it stops the polls when
// the port closes and resumes them when a lost device comes back with them
// running. This keeps the button and the notice in step.
#pragma once

#include <QObject>

class QPushButton;

namespace dvs {

class ModuleClient;
class PortController;

class RefreshController : public QObject
{
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 1000;

    RefreshController(QPushButton *button, PortController *port, ModuleClient *client, QObject *parent = nullptr);

    // A press of "实时刷新": on starts the queries, off stops them.
    void setRunning(bool on);

signals:
    void runningChanged(bool running);

private:
    QPushButton *m_button;
    PortController *m_port;
    ModuleClient *m_client;
};

} // namespace dvs
