#pragma once

#include <QList>
#include <QObject>
#include <QSerialPortInfo>
#include <QStringList>
#include <QTimer>

#include <functional>

class QAction;
class QWidget;

namespace dvs {

class PortComboBox;
class PortScan;

// Keeps the port list up to date while the port is closed: the machine's
// serial ports in the system's order, then the ports named in
// DVS_EXTRA_PORTS (device paths and captures that exist, network ports),
// then the network ports the operator added, refilled when the list drops
// down (at once) and every 2 s (from a scan on a thread of its own, which
// the window does not wait for), so that an adapter plugged in after start
// shows up.
// The operator's choice stays chosen while that port exists. While the port
// is open nothing runs. The list's context menu adds a network port
// ("tcp://HOST:PORT", in a small dialog) and removes one; the settings keep
// them. It also opens a capture to play back ("replay:FILE", chosen in a
// file chooser), listed until the program ends.
class PortList : public QObject
{
    Q_OBJECT

public:
    // The list is first filled from the scan's ports; without a scan the
    // list makes its own.
    explicit PortList(PortComboBox *box, PortScan *scan = nullptr, QObject *parent = nullptr);

    void setPortOpen(bool open);
    void refresh();
    // Makes the entry current if the list has it; false otherwise.
    bool select(const QString &name);
    // Asks for a network port in a small dialog; a valid one is remembered,
    // listed and chosen.
    void addNetworkPort();
    void removeNetworkPort(const QString &name);
    // Asks for a capture file; the one chosen is listed and chosen.
    void openCapture();
    // The file chooser of openCapture() (a file dialog unless a test hands in
    // its own); an empty path is no choice.
    void setCaptureChooser(std::function<QString(QWidget *)> chooser) { m_chooseCapture = std::move(chooser); }

signals:
    // The list's choice changed by adding or removing a port.
    void portChosen(const QString &name);

private:
    void updateRemoveAction();
    void show(const QList<QSerialPortInfo> &systemPorts);

    PortComboBox *m_box;
    PortScan *m_scan;
    QAction *m_removeAction;
    QTimer m_timer;
    QStringList m_captures; // opened through openCapture(), as port names
    std::function<QString(QWidget *)> m_chooseCapture;
};

} // namespace dvs
