// The port half of the bottom row: the port list, "打开串口" / "关闭串口",
// the buttons that need an open port, and what the operator is told about
// the port. The module client opens, closes and reopens; this shows it.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QMessageBox;
class QPushButton;
class QWidget;
namespace Ui {
class Widget;
}

namespace dvs {

class ModuleClient;
class PortScan;
class PortList;

class PortController : public QObject
{
    Q_OBJECT

public:
    PortController(Ui::Widget *ui, ModuleClient *client, PortScan *scan, QWidget *window);

    // A press of "打开串口" (open) or "关闭串口" (not open).
    void setOpen(bool open);
    // The operator's choice in the list; it applies at the next opening.
    void choose(const QString &portName);
    // One more sentence for the notice on the screen.
    void addToNotice(const QString &text);

signals:
    void opened();
    void closed();

private:
    void showOpen();
    void showClosed();
    void sltPortLost(const QString &reason);
    void sltReopened();
    void endReconnectWait();
    void tell(const QString &text);

    Ui::Widget *m_ui;
    ModuleClient *m_client;
    QWidget *m_window;
    PortList *m_ports;
    QList<QPushButton *> m_needPort; // usable only while the port is open
    QMessageBox *m_notice = nullptr; // non-modal: what happened to the port, told without blocking
};

} // namespace dvs
