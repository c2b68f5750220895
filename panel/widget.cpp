#include "panel/widget.h"

#include <QDebug>
#include <QDir>
#include <QMessageBox>
#include <QScrollBar>
#include <QSerialPortInfo>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include "device/cmdserver.h"
#include "device/protocol.h"
#include "device/readingtable.h"
#include "panel/apptheme.h"
#include "panel/recordingcontrol.h"
#include "panel/statusdisplay.h"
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
    // Without the theme in the bundle the toolkit's own look stays.
    panel::applyApplicationTheme(QStringLiteral(":/qss/black.css"));
    setUpSupportLink();

    ui->pushButton_2->setEnabled(false);
    ui->pushButton_3->setEnabled(false);
    ui->pushButton_4->setEnabled(false);

    cmdServer = new CmdServer(this);
    connect(cmdServer, &CmdServer::sig_sendResponse, this, &Widget::processResponse);
    connect(cmdServer, &CmdServer::sig_portLost, this, &Widget::sltPortLost);
    connect(cmdServer->readings(), &dvs::ReadingStream::statusReceived, this, &Widget::sltStatusReceived);
    connect(cmdServer->readings(), &dvs::ReadingStream::parametersReceived, this, &Widget::sltParametersReceived);
    m_paintTimer.setSingleShot(true);
    m_paintTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_paintTimer, &QTimer::timeout, this, &Widget::sltPaintPending);

    m_recording = new panel::RecordingControl(ui->recordButton, cmdServer->readings(), this);

    fillPortList();
    connect(&refreshTimer, &QTimer::timeout, this, &Widget::sltTimeOut);
}

Widget::~Widget() { delete ui; }

dvs::ReadingStream *Widget::readings() const { return cmdServer->readings(); }

void Widget::setUpSupportLink()
{
    const QString url = QString::fromUtf8(kSupportUrl);
    ui->label_13->setOpenExternalLinks(true);
    ui->label_13->setText(QStringLiteral("<a style=\"color: red; text-decoration: none\" href=\"%1\">技术支持:%2</a>")
                              .arg(url.toHtmlEscaped(), QUrl(url).host().toHtmlEscaped()));
    ui->label_13->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
}

// The machine's serial ports in the system's order, then any device paths
// named in DVS_EXTRA_PORTS (pseudo-terminals such as the module simulator's,
// which no system port list includes).
void Widget::fillPortList()
{
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports)
        ui->comboBox->addItem(info.portName());

    const QString extra = qEnvironmentVariable("DVS_EXTRA_PORTS");
    const QStringList extraPorts = extra.split(QDir::listSeparator(), Qt::SkipEmptyParts);
    for (const QString &path : extraPorts)
        ui->comboBox->addItem(path);

    if (ui->comboBox->count() > 0)
        cmdServer->setPortName(ui->comboBox->currentText());
}

void Widget::on_pushButton_clicked(bool checked)
{
    cmdServer->setPortName(ui->comboBox->currentText());
    if (!checked) {
        showPortClosed();
        cmdServer->closePort();
        return;
    }
    if (cmdServer->openPort()) {
        showPortOpen();
        return;
    }
    // Released again, so that the next press tries to open once more.
    ui->pushButton->setChecked(false);
    QMessageBox::warning(this, QStringLiteral("警告"), QStringLiteral("串口打开失败！"), QMessageBox::Ok);
}

void Widget::showPortOpen()
{
    ui->pushButton->setText(QStringLiteral("关闭串口"));
    ui->comboBox->setEnabled(false);
    ui->pushButton_2->setEnabled(true);
    ui->pushButton_3->setEnabled(true);
    ui->pushButton_4->setEnabled(true);
}

void Widget::showPortClosed()
{
    ui->pushButton->setText(QStringLiteral("打开串口"));
    ui->comboBox->setEnabled(true);
    ui->pushButton_2->setEnabled(false);
    ui->pushButton_3->setEnabled(false);
    ui->pushButton_4->setEnabled(false);
    ui->pushButton_2->setChecked(false);
    refreshTimer.stop();
}

// The device went away under an open port (unplugged adapter); the link has
// closed the port already.
void Widget::sltPortLost()
{
    ui->pushButton->setChecked(false);
    showPortClosed();
}

namespace {

// A pump button reads what its next press will do.
void showPumpState(QPushButton *button, bool on)
{
    button->setText(on ? QStringLiteral("关泵") : QStringLiteral("开泵"));
}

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
}

void Widget::sltTimeOut() { on_pushButton_3_clicked(); }

void Widget::on_recordButton_clicked(bool checked) { m_recording->setRecording(checked); }

void Widget::on_comboBox_activated(const QString &arg1) { cmdServer->setPortName(arg1); }

void Widget::on_pushButton_5_clicked() { cmdServer->setLaserCurrent(quint16(ui->spinBox->value())); }

void Widget::on_pushButton_6_clicked() { cmdServer->setProbeEdfaCurrent(quint16(ui->spinBox_2->value())); }

void Widget::on_pushButton_11_clicked() { cmdServer->setPulseEdfaCurrent(quint16(ui->spinBox_4->value())); }

void Widget::on_pushButton_9_clicked() { cmdServer->setRamanCurrent(quint16(ui->spinBox_3->value())); }

// The link's stream has already decoded the frame (it is connected first);
// this slot keeps the hex log and the parameter frame's debug line, and
// decides when the window paints.
void Widget::processResponse(QByteArray bdata)
{
    const QString hex = QString::fromLatin1(bdata.toHex());
    m_latestHex = hex;
    m_hexPending = true;
    if (dvs::isValidResponseHeader(bdata) && bdata.size() > 6 && quint8(bdata.at(6)) == dvs::kParameterQuery)
        qDebug().noquote() << hex;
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
        showInLog(m_latestHex);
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
