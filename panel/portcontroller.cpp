#include "panel/portcontroller.h"

#include <QMessageBox>
#include <QPushButton>

#include "device/cmdserver.h"
#include "panel/openfailure.h"
#include "panel/panelsettings.h"
#include "panel/portlist.h"
#include "panel/reconnectwatcher.h"
#include "ui_widget.h"
#include "uikit/messagetext.h"

namespace dvs {

PortController::PortController(Ui::Widget *ui, CmdServer *link, QWidget *window)
    : QObject(window)
    , m_ui(ui)
    , m_link(link)
    , m_window(window)
    , m_ports(new PortList(ui->comboBox, this))
    , m_reconnect(new ReconnectWatcher(this))
    // A set or pump button pressed with no port open would show a state that
    // no command made: they wait for an open port, as the queries do.
    , m_needPort {ui->pushButton_2, ui->pushButton_3, ui->pushButton_4, ui->pushButton_5, ui->pushButton_6,
          ui->pushButton_9, ui->pushButton_11, ui->pushButton_7, ui->pushButton_8, ui->pushButton_10, ui->pushButton_12}
{
    for (QPushButton *button : qAsConst(m_needPort))
        button->setEnabled(false);
    connect(m_link, &CmdServer::sig_portLost, this, &PortController::sltPortLost);
    connect(m_reconnect, &ReconnectWatcher::deviceBack, this, &PortController::sltDeviceBack);
    connect(m_ports, &PortList::portChosen, this, &PortController::choose);
    m_ports->select(settings::lastPort());
    if (ui->comboBox->count() > 0)
        m_link->setPortName(ui->comboBox->currentText());
}

void PortController::setOpen(bool open)
{
    endReconnectWait(); // the operator takes over from a wait for a replugged device
    m_link->setPortName(m_ui->comboBox->currentText());
    if (!open) {
        showClosed();
        m_link->closePort();
        return;
    }
    if (m_link->openPort()) {
        showOpen();
        settings::setLastPort(m_link->currentPortName());
        return;
    }
    // Released again, so that the next press tries to open once more.
    m_ui->pushButton->setChecked(false);
    QMessageBox box(QMessageBox::Warning, tr("警告"), QString(), QMessageBox::Ok, m_window);
    setMessage(&box, tr("串口打开失败！"), describeOpenFailure(m_link->currentPortName(), m_link->openFailure()));
    box.exec();
}

void PortController::choose(const QString &portName)
{
    if (portName != m_reconnect->portName())
        endReconnectWait(); // the operator chose another port: no more waiting for the lost one
    m_link->setPortName(portName);
}

// The buttons keep their text and pressed state while disabled.
void PortController::showOpen()
{
    m_ui->pushButton->setText(tr("关闭串口"));
    m_ui->comboBox->setEnabled(false);
    for (QPushButton *button : qAsConst(m_needPort))
        button->setEnabled(true);
    m_ports->setPortOpen(true);
    emit opened();
}

void PortController::showClosed()
{
    m_ui->pushButton->setText(tr("打开串口"));
    m_ui->comboBox->setEnabled(true);
    for (QPushButton *button : qAsConst(m_needPort))
        button->setEnabled(false);
    m_ports->setPortOpen(false);
    emit closed();
}

// The device went away under an open port (unplugged adapter); the link has
// closed the port already. The panel waits for the same device to come back.
void PortController::sltPortLost(const QString &reason)
{
    const QString port = m_link->currentPortName();
    emit lost();
    m_ui->pushButton->setChecked(false);
    showClosed();
    tell(tr("串口 %1 已断开：%2。\n设备重新接入后将自动重新打开。").arg(port, reason));
    m_reconnect->watch(port);
}

void PortController::sltDeviceBack(const QString &portName)
{
    m_link->setPortName(portName);
    if (!m_link->openPort())
        return; // present but not usable yet (permissions being set): the next look tries again
    m_reconnect->stop();
    m_ports->refresh();
    m_ports->select(portName);
    m_ui->pushButton->setChecked(true);
    showOpen();
    tell(tr("串口 %1 已重新连接并打开。").arg(portName));
    emit reopened();
}

// The notice that promised to reopen the lost device goes with the wait.
void PortController::endReconnectWait()
{
    if (!m_reconnect->isWatching())
        return;
    m_reconnect->stop();
    if (m_notice)
        m_notice->hide();
}

// Told in a box that does not block the window; a newer message replaces an older one.
void PortController::tell(const QString &text)
{
    if (!m_notice) {
        m_notice = new QMessageBox(QMessageBox::Information, tr("串口"), QString(), QMessageBox::Ok, m_window);
        m_notice->setObjectName(QStringLiteral("portNotice"));
        m_notice->setWindowModality(Qt::NonModal);
    }
    setMessage(m_notice, text);
    m_notice->show();
}

void PortController::addToNotice(const QString &text)
{
    if (m_notice)
        setMessage(m_notice, plainMessage(m_notice->text()) + text);
}

} // namespace dvs

#include "moc_portcontroller.cpp"
