#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

namespace dvs {

class PortComboBox;

// Keeps the port list up to date while the port is closed: the machine's
// serial ports in the system's order, then the device paths named in
// DVS_EXTRA_PORTS (pseudo-terminals, which no system list includes) that
// exist, refilled when the list drops down and every 2 s, so that an adapter
// plugged in after start shows up. The operator's choice stays chosen while
// that port exists. While the port is open nothing runs.
class PortList : public QObject
{
    Q_OBJECT

public:
    explicit PortList(PortComboBox *box, QObject *parent = nullptr);

    void setPortOpen(bool open);
    void refresh();
    // Makes the entry current if the list has it; false otherwise.
    bool select(const QString &name);

private:
    PortComboBox *m_box;
    QTimer m_timer;
};

} // namespace dvs
