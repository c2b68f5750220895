// "实时刷新": a status query every second while it is pressed, the first one
// a second after the press. It stops when the port closes, and starts again
// by itself when a lost device comes back with it running.
#pragma once

#include <QObject>
#include <QTimer>

class QPushButton;

namespace dvs {

class PortController;

class RefreshController : public QObject
{
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 1000;

    RefreshController(QPushButton *button, PortController *port, QObject *parent = nullptr);

    // A press of "实时刷新": on starts the queries, off stops them.
    void setRunning(bool on);

signals:
    // One status query is due.
    void due();
    void runningChanged(bool running);

private:
    QPushButton *m_button;
    PortController *m_port;
    QTimer m_timer;
    bool m_resume = false; // it ran when the device went away
};

} // namespace dvs
