#include "panel/widget.h"

#include <QCheckBox>
#include <QDebug>
#include <QDir>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>

#include "alarms/alarmengine.h"
#include "alarms/alarmjournal.h"

#include "chart/reviewwindow.h"
#include "chart/trendwindow.h"
#include "client/moduleclient.h"
#include "device/cmdserver.h"
#include "device/protocol.h"
#include "device/readingtable.h"
#include "panel/alarmlistdialog.h"
#include "panel/alarmmarker.h"
#include "panel/alarmsound.h"
#include "panel/framelog.h"
#include "panel/limitseditor.h"
#include "panel/panelsettings.h"
#include "panel/logtext.h"
#include "panel/paintpacer.h"
#include "panel/portcontroller.h"
#include "panel/presetcontroller.h"
#include "panel/recordingcontrol.h"
#include "panel/refreshcontroller.h"
#include "panel/setpointcontroller.h"
#include "panel/stalemarker.h"
#include "panel/statusdisplay.h"
#include "panel/windowplacement.h"
#include "ui_widget.h"

namespace {

// Where the operator's click on the support link leads; set at build time.
const char kSupportUrl[] = DVS_SUPPORT_URL;

// The readings that every status frame writes to the debug channel, with the
// names the module's maker reads there.
const struct {
    dvs::StatusField field;
    const char *name;
} kDebugReadings[] = {
    {dvs::StatusField::ProbeEdfaCurrent, "探测edfa电流"},
    {dvs::StatusField::PulseEdfaTemperature, "脉冲edfa温度"},
};

} // namespace

Widget::Widget(const dvs::PanelParts &parts, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::Widget)
    , cmdServer(parts.link)
    , m_client(parts.client)
    , m_history(parts.history)
{
    ui->setupUi(this);
    // A QWidget subclass draws its style-sheet background and border only when
    // asked to; without this the theme's window frame would not show.
    setAttribute(Qt::WA_StyledBackground);
    setUpSupportLink();

    m_port = new dvs::PortController(ui, parts.client, parts.portScan, this);
    m_refresh = new dvs::RefreshController(ui->pushButton_2, m_port, parts.client, this);
    m_setPoints = new dvs::SetPointController(ui, parts.client, this);
    m_recording = new dvs::RecordingControl(ui->recordButton, parts.recorder, parts.readings, parts.choosePath, this);
    m_recording->setCapture(parts.capture, cmdServer);
    if (parts.presets) {
        m_presets = new dvs::PresetController(ui, parts.client, parts.presets, dvs::PresetDirectory::forUser(), this);
    } else {
        for (QWidget *w : {static_cast<QWidget *>(ui->presetButton), static_cast<QWidget *>(ui->presetStatus),
                 static_cast<QWidget *>(ui->presetStopButton)})
            w->hide();
    }

    m_readingLabels = dvs::readingLabels(this);
    QList<QLabel *> valueLabels;
    for (const dvs::ReadingInfo &info : dvs::kReadings)
        valueLabels.append(m_readingLabels[int(info.field)]);
    m_stale = new dvs::StaleMarker(valueLabels, this);
    connect(m_refresh, &dvs::RefreshController::runningChanged, m_stale, &dvs::StaleMarker::setWatching);
    connect(m_port, &dvs::PortController::closed, m_stale, &dvs::StaleMarker::markStale); // nothing follows the module

    m_pacer = new dvs::PaintPacer([this] { paintPending(); }, this);
    connect(parts.readings, &dvs::ReadingStream::statusReceived, this, &Widget::sltStatusReceived);
    connect(parts.readings, &dvs::ReadingStream::parametersReceived, m_setPoints, &dvs::SetPointController::show);
    connect(parts.readings, &dvs::ReadingStream::frameReceived, this, &Widget::processResponse);
    setUpAlarms(parts);
    new dvs::WindowPlacement(this);
}

void Widget::setUpAlarms(const dvs::PanelParts &parts)
{
    m_alarms = parts.alarms;
    if (!m_alarms) {
        ui->alarmButton->hide();
        return;
    }
    m_alarmSpans = parts.alarmSpans;
    m_limitsPath = parts.limitsPath;
    // The value labels' colours; the stale marking's own style sheet goes over them.
    ui->groupBox->setStyleSheet(QString::fromLatin1(dvs::AlarmMarker::kAlarmStyleRules));
    // The alarm button sits outside that box: it takes the rules beside its own
    // colour, which they override while an alarm is unacknowledged.
    // Its own declarations go in a rule of their own: a sheet that mixes bare
    // declarations with rules is not read at all.
    ui->alarmButton->setStyleSheet(QStringLiteral("QPushButton { %1 }\n").arg(ui->alarmButton->styleSheet()) +
        QString::fromLatin1(dvs::AlarmMarker::kAlarmStyleRules));
    QVector<QLabel *> labels;
    for (dvs::ValueLabel *label : qAsConst(m_readingLabels))
        labels.append(label);
    new dvs::AlarmMarker(m_alarms, labels, ui->alarmButton, this);
    m_alarmSound = new dvs::AlarmSound(m_alarms, this);
    m_alarmSound->setEnabled(dvs::settings::alarmSound());
    m_alarms->setChatterLimit(dvs::settings::chatterLimit(m_alarms->chatterLimit()));

    m_journal = parts.journal;
    if (parts.journal) {
        // Our words in the window's language, the system's reason after them.
        connect(parts.journal, &dvs::AlarmJournal::failed, this, [this, journal = parts.journal] {
            const dvs::AlarmJournal::Failure failure = journal->lastFailure();
            const QString path = QDir::toNativeSeparators(failure.path);
            tellAboutAlarms(failure.folder
                    ? tr("无法创建报警日志的文件夹 %1，报警照常工作。原因：%2").arg(path, failure.reason)
                    : tr("报警日志 %1 无法写入，报警照常工作。原因：%2").arg(path, failure.reason));
        });
        connect(parts.journal, &dvs::AlarmJournal::full, this, [this](const QString &path, qint64 maxBytes) {
            tellAboutAlarms(tr("报警日志 %1 已达每日上限（%2 MB），今天余下的报警事件不再写入日志，报警照常工作。")
                                .arg(QDir::toNativeSeparators(path))
                                .arg(maxBytes / (1 << 20)));
        });
    }
    if (!parts.limitsProblem.isEmpty()) {
        const QString text = tr("报警限值文件有误，未采用，沿用原有限值：%1").arg(parts.limitsProblem);
        QTimer::singleShot(0, this, [this, text] { tellAboutAlarms(text); }); // once the window shows
    }
}

// Told without blocking, in a box of its own.
void Widget::tellAboutAlarms(const QString &text)
{
    auto *box = new QMessageBox(QMessageBox::Warning, tr("报警"), text, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("alarmNotice"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

void Widget::on_alarmButton_clicked()
{
    if (!m_alarmList) {
        m_alarmList = new dvs::AlarmListDialog(m_alarms, this);
        m_alarmList->soundSwitch()->setChecked(m_alarmSound->isEnabled());
        connect(m_alarmList->soundSwitch(), &QCheckBox::toggled, this, [this](bool on) {
            m_alarmSound->setEnabled(on);
            dvs::settings::setAlarmSound(on);
        });
        connect(m_alarmList, &dvs::AlarmListDialog::limitsRequested, this, &Widget::openLimitsEditor);
    }
    m_alarmList->show();
    m_alarmList->raise();
    m_alarmList->activateWindow();
}

void Widget::openLimitsEditor()
{
    auto *editor = new dvs::LimitsEditor(m_alarms->limits(), m_limitsPath, m_alarmList);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    connect(editor, &dvs::LimitsEditor::saved, m_alarms, &dvs::AlarmEngine::setLimits);
    editor->open();
}

Widget::~Widget()
{
    delete m_trend; // a window of its own, drawn from the history
    delete ui;
}

void Widget::setUpSupportLink()
{
    const QString url = QString::fromUtf8(kSupportUrl);
    ui->label_13->setOpenExternalLinks(true);
    ui->label_13->setText(QStringLiteral("<a style=\"color: red; text-decoration: none\" href=\"%1\">%2</a>")
                              .arg(url.toHtmlEscaped(), tr("技术支持:%1").arg(QUrl(url).host()).toHtmlEscaped()));
    ui->label_13->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
}

void Widget::on_pushButton_clicked(bool checked) { m_port->setOpen(checked); }

void Widget::on_comboBox_activated(const QString &arg1) { m_port->choose(arg1); }

void Widget::on_pushButton_7_clicked(bool checked) { m_setPoints->switchPump(dvs::Device::Laser, checked); }

void Widget::on_pushButton_10_clicked(bool checked) { m_setPoints->switchPump(dvs::Device::Raman, checked); }

void Widget::on_pushButton_8_clicked(bool checked) { m_setPoints->switchPump(dvs::Device::ProbeEdfa, checked); }

void Widget::on_pushButton_12_clicked(bool checked) { m_setPoints->switchPump(dvs::Device::PulseEdfa, checked); }

void Widget::on_pushButton_5_clicked() { m_setPoints->send(dvs::Device::Laser); }

void Widget::on_pushButton_6_clicked() { m_setPoints->send(dvs::Device::ProbeEdfa); }

void Widget::on_pushButton_11_clicked() { m_setPoints->send(dvs::Device::PulseEdfa); }

void Widget::on_pushButton_9_clicked() { m_setPoints->send(dvs::Device::Raman); }

void Widget::on_pushButton_3_clicked() { m_client->requestStatus(); }

void Widget::on_pushButton_4_clicked() { m_client->requestParameters(); }

void Widget::on_pushButton_2_clicked(bool checked) { m_refresh->setRunning(checked); }

void Widget::sltTimeOut() { on_pushButton_3_clicked(); }

void Widget::on_recordButton_clicked(bool checked) { m_recording->setRecording(checked); }

void Widget::on_presetButton_clicked() { m_presets->openChooser(); }

void Widget::on_presetStopButton_clicked() { m_presets->stop(); }

void Widget::on_trendButton_clicked()
{
    if (!m_trend) {
        m_trend = new dvs::TrendWindow(m_history, this);
        if (m_alarms)
            m_trend->setAlarms(m_alarms, m_alarmSpans);
        new dvs::WindowPlacement(m_trend, "chart", this);
        connect(m_trend, &dvs::TrendWindow::recordingsRequested, this, [this](const QStringList &paths) {
            // The journal's last second on file too: a recording just made may end in an alarm.
            if (m_journal)
                m_journal->flush();
            dvs::ReviewWindow *review =
                dvs::ReviewWindow::open(paths, this, m_journal ? m_journal->folder() : QString());
            if (review && m_alarms)
                review->setAlarms(m_alarms->limits());
        });
    }
    m_trend->showAndRaise();
}

// Every frame the stream was fed, after its readings (if any) were handed
// out: the log shows it at the next paint, and a parameter frame is written
// to the debug channel.
void Widget::processResponse(QByteArray bdata)
{
    if (dvs::responseType(bdata) == dvs::kParameterQuery)
        qCDebug(dvs::lcFrames).noquote() << QString::fromLatin1(bdata.toHex());
    // Turned into hex text only when painted: most frames at line rate never are.
    m_latestFrame = bdata;
    m_framePending = true;
    m_pacer->request();
}

// Every status frame reaches the debug channel; the labels get the latest one
// at the next paint.
void Widget::sltStatusReceived(const dvs::StatusSample &sample)
{
    for (const auto &reading : kDebugReadings)
        qCDebug(dvs::lcFrames) << reading.name << sample.values[size_t(reading.field)];
    m_latestStatus = sample.values;
    m_statusPending = true;
    m_stale->statusArrived(sample.monotonicMs, sample.received);
}

void Widget::paintPending()
{
    if (m_statusPending) {
        m_statusPending = false;
        for (const dvs::ReadingInfo &info : dvs::kReadings) {
            const QString unit = QString::fromUtf8(info.unit);
            m_readingLabels[int(info.field)]->setReading(
                dvs::displayNumber(m_latestStatus[size_t(info.field)]) + u' ' + unit);
        }
    }
    if (m_framePending) {
        m_framePending = false;
        dvs::replaceLogText(ui->textEdit, QString::fromLatin1(m_latestFrame.toHex()));
    }
}

#include "moc_widget.cpp"
