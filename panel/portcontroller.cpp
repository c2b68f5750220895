#include "panel/portcontroller.h"

#include <QMessageBox>
#include <QPushButton>

#include "client/moduleclient.h"
#include "device/cmdserver.h"
#include "panel/panelsettings.h"
#include "panel/portlist.h"
#include "ui_widget.h"
#include "uikit/messagetext.h"

namespace dvs {

PortController::PortController(Ui::Widget *ui, ModuleClient *client, PortScan *scan, QWidget *window)
    : QObject(window)
    , m_ui(ui)
    , m_client(client)
    , m_window(window)
    , m_ports(new PortList(ui->comboBox, scan, this))
    // A set or pump button pressed with no port open would show a state that
    // no command made: they wait for an open port, as the queries do.
    , m_needPort {ui->pushButton_2, ui->pushButton_3, ui->pushButton_4, ui->pushButton_5, ui->pushButton_6,
          ui->pushButton_9, ui->pushButton_11, ui->pushButton_7, ui->pushButton_8, ui->pushButton_10, ui->pushButton_12}
{
    for (QPushButton *button : qAsConst(m_needPort))
        button->setEnabled(false);
    connect(
        m_client, &ModuleClient::lost, this, [this](const Failure &, const QString &reason) { sltPortLost(reason); });
    connect(m_client, &ModuleClient::reopened, this, &PortController::sltReopened);
    connect(m_ports, &PortList::portChosen, this, &PortController::choose);
    m_ports->select(settings::lastPort());
    if (ui->comboBox->count() > 0)
        m_client->setPortName(ui->comboBox->currentText());
}

void PortController::setOpen(bool open)
{
    endReconnectWait(); // the operator takes over from a wait for a replugged device
    m_client->setPortName(m_ui->comboBox->currentText());
    if (!open) {
        showClosed();
        m_client->close();
        return;
    }
    if (!m_client->open().failed()) {
        showOpen();
        settings::setLastPort(m_client->portName());
        return;
    }
    // Released again, so that the next press tries to open once more.
    m_ui->pushButton->setChecked(false);
    QMessageBox box(QMessageBox::Warning, tr("警告"), QString(), QMessageBox::Ok, m_window);
    setMessage(&box, tr("串口打开失败！"), describeOpenFailure(m_client->portName(), m_client->link()->openFailure()));
    box.exec();
}

void PortController::choose(const QString &portName)
{
    if (portName != m_client->reopeningPort())
        endReconnectWait(); // the operator chose another port: no more waiting for the lost one
    m_client->setPortName(portName);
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
// closed the port already. The client waits for the same device to come back.
void PortController::sltPortLost(const QString &reason)
{
    const QString port = m_client->portName();
    m_ui->pushButton->setChecked(false);
    showClosed();
    tell(tr("串口 %1 已断开：%2。\n设备重新接入后将自动重新打开。").arg(port, reason));
}

void PortController::sltReopened()
{
    const QString portName = m_client->portName();
    m_ports->refresh();
    m_ports->select(portName);
    m_ui->pushButton->setChecked(true);
    showOpen();
    tell(tr("串口 %1 已重新连接并打开。").arg(portName));
}

// The notice that promised to reopen the lost device goes with the wait.
void PortController::endReconnectWait()
{
    if (!m_client->isReopening())
        return;
    m_client->stopReopening();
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
