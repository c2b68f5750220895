#include "panel/widget.h"

#include <QDebug>
#include <QMessageBox>
#include <QScrollBar>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include "chart/trendhistory.h"
#include "chart/trendwindow.h"
#include "device/cmdserver.h"
#include "device/protocol.h"
#include "device/readingtable.h"
#include "panel/apptheme.h"
#include "panel/fontsubstitutes.h"
#include "panel/openfailure.h"
#include "panel/panelsettings.h"
#include "panel/portlist.h"
#include "panel/reconnectwatcher.h"
#include "panel/recordingcontrol.h"
#include "panel/stalemarker.h"
#include "panel/statusdisplay.h"
#include "panel/windowplacement.h"
#include "ui_widget.h"

namespace {

const int kRefreshIntervalMs = 1000;
// About 30 pictures a second: more than an eye tells apart, far less than the
// 217 status frames a second that the line can carry.
const int kMinPaintIntervalMs = 33;

// Where the operator's click on the support link leads; set at build time.
const char kSupportUrl[] = DVS_SUPPORT_URL;

} // namespace

Widget::Widget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::Widget)
    , cmdServer(nullptr)
{
    ui->setupUi(this);
    // A QWidget subclass draws its style-sheet background and border only when
    // asked to; without this the theme's window frame would not show.
    setAttribute(Qt::WA_StyledBackground);
    panel::substituteMissingWindowsFonts();
    // Without the theme in the bundle the toolkit's own look stays.
    panel::applyApplicationTheme(QStringLiteral(":/qss/black.css"));
    setUpSupportLink();

    ui->pushButton_2->setEnabled(false);
    ui->pushButton_3->setEnabled(false);
    ui->pushButton_4->setEnabled(false);
    // A set or pump button pressed with no port open would show a state that
    // no command made: they wait for an open port.
    setCommandButtonsEnabled(false);
    // Enter in a set-point box is a press of its row's "确定" (none while it is disabled).
    for (const panel::SetPointDisplay &display : panel::kSetPointDisplays)
        connect(ui->*display.spinBox, &SetPointSpinBox::submitted, ui->*display.setButton, &QPushButton::click);

    cmdServer = new CmdServer(this);
    connect(cmdServer, &CmdServer::sig_sendResponse, this, &Widget::processResponse);
    connect(cmdServer, &CmdServer::sig_portLost, this, &Widget::sltPortLost);
    connect(cmdServer->readings(), &dvs::ReadingStream::statusReceived, this, &Widget::sltStatusReceived);
    connect(cmdServer->readings(), &dvs::ReadingStream::parametersReceived, this, &Widget::sltParametersReceived);
    m_paintTimer.setSingleShot(true);
    m_paintTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_paintTimer, &QTimer::timeout, this, &Widget::sltPaintPending);

    m_recording = new panel::RecordingControl(ui->recordButton, cmdServer->readings(), this);
    m_history = new chart::TrendHistory(this);
    connect(cmdServer->readings(), &dvs::ReadingStream::statusReceived, m_history, &chart::TrendHistory::appendSample);

    QList<QLabel *> valueLabels;
    for (const panel::StatusDisplay &display : panel::kStatusDisplays)
        valueLabels.append(ui->*display.label);
    m_stale = new StaleMarker(valueLabels, this);

    m_reconnect = new ReconnectWatcher(this);
    connect(m_reconnect, &ReconnectWatcher::deviceBack, this, &Widget::sltDeviceBack);

    m_portList = new PortList(ui->comboBox, this);
    m_portList->select(panel::settings::lastPort());
    if (ui->comboBox->count() > 0)
        cmdServer->setPortName(ui->comboBox->currentText());
    connect(&refreshTimer, &QTimer::timeout, this, &Widget::sltTimeOut);
    new WindowPlacement(this);
}

Widget::~Widget()
{
    delete m_trend; // it draws from the history, which goes with the other children
    delete ui;
}

dvs::ReadingStream *Widget::readings() const { return cmdServer->readings(); }

void Widget::setUpSupportLink()
{
    const QString url = QString::fromUtf8(kSupportUrl);
    ui->label_13->setOpenExternalLinks(true);
    ui->label_13->setText(QStringLiteral("<a style=\"color: red; text-decoration: none\" href=\"%1\">%2</a>")
                              .arg(url.toHtmlEscaped(), tr("技术支持:%1").arg(QUrl(url).host()).toHtmlEscaped()));
    ui->label_13->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
}

void Widget::on_pushButton_clicked(bool checked)
{
    endReconnectWait(); // the operator takes over from a wait for a replugged device
    cmdServer->setPortName(ui->comboBox->currentText());
    if (!checked) {
        showPortClosed();
        cmdServer->closePort();
        return;
    }
    if (cmdServer->openPort()) {
        showPortOpen();
        panel::settings::setLastPort(cmdServer->currentPortName());
        return;
    }
    // Released again, so that the next press tries to open once more.
    ui->pushButton->setChecked(false);
    QMessageBox box(QMessageBox::Warning, tr("警告"), tr("串口打开失败！"), QMessageBox::Ok, this);
    box.setInformativeText(
        panel::describeOpenFailure(cmdServer->currentPortName(), cmdServer->portError(), cmdServer->portErrorString()));
    box.exec();
}

void Widget::showPortOpen()
{
    ui->pushButton->setText(tr("关闭串口"));
    ui->comboBox->setEnabled(false);
    ui->pushButton_2->setEnabled(true);
    ui->pushButton_3->setEnabled(true);
    ui->pushButton_4->setEnabled(true);
    setCommandButtonsEnabled(true);
    m_portList->setPortOpen(true);
}

void Widget::showPortClosed()
{
    ui->pushButton->setText(tr("打开串口"));
    ui->comboBox->setEnabled(true);
    ui->pushButton_2->setEnabled(false);
    ui->pushButton_3->setEnabled(false);
    ui->pushButton_4->setEnabled(false);
    ui->pushButton_2->setChecked(false);
    refreshTimer.stop();
    setCommandButtonsEnabled(false);
    m_portList->setPortOpen(false);
    m_stale->setWatching(false);
    m_stale->markStale(); // nothing follows the module any more
}

// The set and pump buttons keep their text and pressed state while disabled.
void Widget::setCommandButtonsEnabled(bool enabled)
{
    for (QPushButton *button : {ui->pushButton_5, ui->pushButton_6, ui->pushButton_9, ui->pushButton_11,
             ui->pushButton_7, ui->pushButton_8, ui->pushButton_10, ui->pushButton_12})
        button->setEnabled(enabled);
}

// The device went away under an open port (unplugged adapter); the link has
// closed the port already. The panel waits for the same device to come back.
void Widget::sltPortLost(const QString &reason)
{
    const QString port = cmdServer->currentPortName();
    m_resumeAutoRefresh = ui->pushButton_2->isChecked();
    ui->pushButton->setChecked(false);
    showPortClosed();
    tellOperator(tr("串口 %1 已断开：%2。\n设备重新接入后将自动重新打开。").arg(port, reason));
    m_reconnect->watch(port);
}

void Widget::sltDeviceBack(const QString &portName)
{
    cmdServer->setPortName(portName);
    if (!cmdServer->openPort())
        return; // present but not usable yet (permissions being set): the next look tries again
    m_reconnect->stop();
    m_portList->refresh();
    m_portList->select(portName);
    ui->pushButton->setChecked(true);
    showPortOpen();
    QString text = tr("串口 %1 已重新连接并打开。").arg(portName);
    if (m_resumeAutoRefresh) {
        ui->pushButton_2->setChecked(true);
        on_pushButton_2_clicked(true);
        text += tr("实时刷新已恢复。");
    }
    tellOperator(text);
}

// The notice that promised to reopen the lost device goes with the wait.
void Widget::endReconnectWait()
{
    if (!m_reconnect->isWatching())
        return;
    m_reconnect->stop();
    if (m_notice)
        m_notice->hide();
}

// Told in a box that does not block the window; a newer message replaces an older one.
void Widget::tellOperator(const QString &text)
{
    if (!m_notice) {
        m_notice = new QMessageBox(QMessageBox::Information, tr("串口"), QString(), QMessageBox::Ok, this);
        m_notice->setObjectName(QStringLiteral("portNotice"));
        m_notice->setWindowModality(Qt::NonModal);
    }
    m_notice->setText(text);
    m_notice->show();
}

namespace {

// A pump button reads what its next press will do.
void showPumpState(QPushButton *button, bool on) { button->setText(on ? Widget::tr("关泵") : Widget::tr("开泵")); }

} // namespace

void Widget::on_pushButton_7_clicked(bool checked)
{
    showPumpState(ui->pushButton_7, checked);
    cmdServer->switchLaserPump(checked);
}

void Widget::on_pushButton_10_clicked(bool checked)
{
    showPumpState(ui->pushButton_10, checked);
    cmdServer->switchRamanPump(checked);
}

void Widget::on_pushButton_8_clicked(bool checked)
{
    showPumpState(ui->pushButton_8, checked);
    cmdServer->switchProbeEdfaPump(checked);
}

void Widget::on_pushButton_12_clicked(bool checked)
{
    showPumpState(ui->pushButton_12, checked);
    cmdServer->switchPulseEdfaPump(checked);
}

void Widget::on_pushButton_3_clicked() { cmdServer->requestStatus(); }

void Widget::on_pushButton_4_clicked() { cmdServer->requestParameters(); }

void Widget::on_pushButton_2_clicked(bool checked)
{
    if (checked)
        refreshTimer.start(kRefreshIntervalMs);
    else
        refreshTimer.stop();
    m_stale->setWatching(checked);
}

void Widget::sltTimeOut() { on_pushButton_3_clicked(); }

void Widget::on_recordButton_clicked(bool checked) { m_recording->setRecording(checked); }

void Widget::on_trendButton_clicked()
{
    if (!m_trend) {
        m_trend = new chart::TrendWindow(m_history, this);
        new WindowPlacement(m_trend, "chart", this);
    }
    m_trend->showAndRaise();
}

void Widget::on_comboBox_activated(const QString &arg1)
{
    if (arg1 != m_reconnect->portName())
        endReconnectWait(); // the operator chose another port: no more waiting for the lost one
    cmdServer->setPortName(arg1);
}

// Sends what the device's box shows when it is a whole number within range;
// otherwise the box says why and nothing is sent.
void Widget::sendSetPoint(dvs::Device device)
{
    SetPointSpinBox *box = ui->*panel::kSetPointDisplays[size_t(device)].spinBox;
    quint16 value = 0;
    if (box->takeValue(&value))
        cmdServer->setCurrent(device, value);
}

void Widget::on_pushButton_5_clicked() { sendSetPoint(dvs::Device::Laser); }

void Widget::on_pushButton_6_clicked() { sendSetPoint(dvs::Device::ProbeEdfa); }

void Widget::on_pushButton_11_clicked() { sendSetPoint(dvs::Device::PulseEdfa); }

void Widget::on_pushButton_9_clicked() { sendSetPoint(dvs::Device::Raman); }

// The link's stream has already decoded the frame (it is connected first);
// this slot keeps the hex log and the parameter frame's debug line, and
// decides when the window paints.
void Widget::processResponse(QByteArray bdata)
{
    // Turned into hex text only when painted: most frames at line rate never are.
    m_latestFrame = bdata;
    m_hexPending = true;
    if (dvs::isValidResponseHeader(bdata) && bdata.size() > 6 && quint8(bdata.at(6)) == dvs::kParameterQuery)
        qDebug().noquote() << QString::fromLatin1(bdata.toHex());
    schedulePaint();
}

// Every status frame reaches the debug channel; the labels get the latest one
// at the next paint.
void Widget::sltStatusReceived(const dvs::StatusSample &sample)
{
    for (const panel::StatusDisplay &display : panel::kStatusDisplays) {
        if (display.debugLabel)
            qDebug() << display.debugLabel << sample.values[size_t(display.field)];
    }
    m_latestStatus = sample.values;
    m_statusPending = true;
    m_stale->statusArrived(sample.monotonicMs, sample.received);
}

// Parameter frames come only when asked for: shown at once.
void Widget::sltParametersReceived(const dvs::ParameterSample &sample)
{
    for (const panel::SetPointDisplay &display : panel::kSetPointDisplays)
        (ui->*display.spinBox)->setValue(sample.setPoints[size_t(display.device)]);
}

void Widget::schedulePaint()
{
    if (m_paintTimer.isActive())
        return; // the latest frame is shown when it fires
    const qint64 since = m_sinceLastPaint.isValid() ? m_sinceLastPaint.elapsed() : kMinPaintIntervalMs;
    if (since >= kMinPaintIntervalMs)
        sltPaintPending();
    else
        m_paintTimer.start(int(kMinPaintIntervalMs - since));
}

void Widget::sltPaintPending()
{
    m_sinceLastPaint.start();
    if (m_statusPending) {
        m_statusPending = false;
        showStatus(m_latestStatus);
    }
    if (m_hexPending) {
        m_hexPending = false;
        showInLog(QString::fromLatin1(m_latestFrame.toHex()));
    }
}

// The same as QTextEdit::setPlainText for the operator (the text, no undo
// history, cursor and view at the top), at a fraction of its cost:
// setPlainText clears the document, which lays it out empty and then again
// full, and each of those layouts resizes the style-sheet-styled scroll area.
// Replacing the text in one edit lays it out once, at an unchanged size, and
// a cursor already at the start stays there, so the view need not be moved.
void Widget::showInLog(const QString &text)
{
    QTextDocument *document = ui->textEdit->document();
    // setPlainText writes in the format at the operator's cursor and leaves one plain paragraph.
    const QTextCharFormat format = ui->textEdit->textCursor().charFormat();
    document->setUndoRedoEnabled(false); // drops the history, as setPlainText does
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    const int oldLength = document->characterCount() - 1; // without the closing paragraph mark
    cursor.movePosition(QTextCursor::End);
    // Behind the old text, then the old text goes: a cursor at position 0
    // stays at 0 through both steps.
    cursor.insertText(text, format);
    cursor.setPosition(0);
    cursor.setPosition(oldLength, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.setBlockFormat(QTextBlockFormat());
    cursor.endEditBlock();
    document->setUndoRedoEnabled(true);
    document->setModified(false);

    const QTextCursor shown = ui->textEdit->textCursor();
    if (shown.position() != 0 || shown.hasSelection())
        ui->textEdit->moveCursor(QTextCursor::Start);
    // setPlainText passes through an empty document, which scrolls to the top.
    ui->textEdit->verticalScrollBar()->setValue(0);
    ui->textEdit->horizontalScrollBar()->setValue(0);
}

void Widget::showStatus(const dvs::StatusReadings &readings)
{
    for (const panel::StatusDisplay &display : panel::kStatusDisplays) {
        const dvs::ReadingInfo &info = dvs::readingInfo(display.field);
        const QString text =
            dvs::displayNumber(readings[size_t(display.field)]) + QLatin1Char(' ') + QString::fromUtf8(info.unit);
        (ui->*display.label)->setText(text);
    }
}
