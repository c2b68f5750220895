#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

namespace dvs {

class PortProbe;

// After the device under an open port went away, looks every half second
// for the same device (the same name, path or network address) to be back,
// as after an adapter is plugged in again. Runs only while it waits.
class ReconnectWatcher : public QObject
{
    Q_OBJECT

public:
    explicit ReconnectWatcher(QObject *parent = nullptr);

    void watch(const QString &portName);
    void stop();
    bool isWatching() const { return m_timer.isActive(); }
    QString portName() const { return m_portName; }

signals:
    // The device is there again; the watcher keeps looking until stopped,
    // in case it cannot be opened yet.
    void deviceBack(const QString &portName);

private:
    QTimer m_timer;
    QString m_portName;
    PortProbe *m_probe;
};

} // namespace dvs
