// The port half of the bottom row: the port list, "打开串口" / "关闭串口",
// the buttons that need an open port, the wait for a lost device to come
// back, and what the operator is told about the port.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

class CmdServer;
class QMessageBox;
class QPushButton;
class QWidget;
namespace Ui {
class Widget;
}

namespace dvs {

class PortList;
class ReconnectWatcher;

class PortController : public QObject
{
    Q_OBJECT

public:
    PortController(Ui::Widget *ui, CmdServer *link, QWidget *window);

    // A press of "打开串口" (open) or "关闭串口" (not open).
    void setOpen(bool open);
    // The operator's choice in the list; it applies at the next opening.
    void choose(const QString &portName);
    // One more sentence for the notice on the screen.
    void addToNotice(const QString &text);

signals:
    void opened();
    void closed();
    // The device under the open port went away; emitted before the panel
    // shows the port closed (closed() follows).
    void lost();
    // The lost device is back and open again (after opened()).
    void reopened();

private:
    void showOpen();
    void showClosed();
    void sltPortLost(const QString &reason);
    void sltDeviceBack(const QString &portName);
    void endReconnectWait();
    void tell(const QString &text);

    Ui::Widget *m_ui;
    CmdServer *m_link;
    QWidget *m_window;
    PortList *m_ports;
    ReconnectWatcher *m_reconnect;
    QList<QPushButton *> m_needPort; // usable only while the port is open
    QMessageBox *m_notice = nullptr; // non-modal: what happened to the port, told without blocking
};

} // namespace dvs
