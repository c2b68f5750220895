#include "panel/presetcontroller.h"

#include <QPushButton>

#include "client/moduleclient.h"
#include "panel/presetdialog.h"
#include "panel/presetsavedialog.h"
#include "panel/presettexts.h"
#include "panel/statusdisplay.h"
#include "presets/presetrunner.h"
#include "uikit/messagetext.h"

namespace dvs {

PresetController::PresetController(
    Ui::Widget *ui, ModuleClient *client, PresetRunner *runner, const PresetDirectory &directory, QWidget *window)
    : QObject(window)
    , m_ui(ui)
    , m_client(client)
    , m_runner(runner)
    , m_directory(directory)
    , m_window(window)
{
    m_parametersTimer.setSingleShot(true);
    connect(&m_parametersTimer, &QTimer::timeout, this, [this] {
        disconnect(m_awaitParameters);
        tell(QMessageBox::Warning, tr("模块没有回答参数查询，无法读取它此刻的设定值，预设未保存。"));
    });
    connect(m_runner, &PresetRunner::stepStarted, this, &PresetController::onStepStarted);
    connect(m_runner, &PresetRunner::progress, this, &PresetController::onProgress);
    connect(m_runner, &PresetRunner::finished, this, &PresetController::onFinished);
    // The chooser offers applying and saving only while the port is open.
    for (auto signal : {&ModuleClient::opened, &ModuleClient::closed, &ModuleClient::reopened})
        connect(m_client, signal, this, [this] {
            if (m_chooser)
                m_chooser->setModuleReady(m_client->isOpen());
        });
    connect(m_client, &ModuleClient::lost, this, [this] {
        if (m_chooser)
            m_chooser->setModuleReady(false);
    });
    showRunning(false);
}

void PresetController::openChooser()
{
    if (!m_chooser) {
        m_chooser = new PresetDialog(m_directory, m_window);
        connect(m_chooser, &PresetDialog::applyRequested, this, &PresetController::confirm);
        connect(m_chooser, &PresetDialog::saveRequested, this, &PresetController::readStateForSave);
    } else {
        m_chooser->reload();
    }
    m_chooser->setModuleReady(m_client->isOpen());
    m_chooser->show();
    m_chooser->raise();
    m_chooser->activateWindow();
}

// The steps are listed before anything is sent: a preset is applied only as
// the operator has read it.
void PresetController::confirm(const Preset &preset)
{
    auto *box = new QMessageBox(QMessageBox::Question, tr("应用预设"), QString(), QMessageBox::NoButton, m_chooser);
    box->setObjectName(QStringLiteral("presetConfirm"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QString text = tr("按以下步骤应用预设“%1”？").arg(preset.name);
    if (!preset.description.isEmpty())
        text += u'\n' + preset.description;
    setMessage(box, text, stepListText(preset.steps));
    box->addButton(tr("应用"), QMessageBox::AcceptRole);
    box->setDefaultButton(box->addButton(tr("取消"), QMessageBox::RejectRole));
    connect(box, &QMessageBox::buttonClicked, this, [this, box, preset](QAbstractButton *button) {
        if (box->buttonRole(button) == QMessageBox::AcceptRole)
            apply(preset);
    });
    box->open();
}

void PresetController::apply(const Preset &preset)
{
    if (m_running)
        return;
    m_runName = preset.name;
    m_stepCount = preset.steps.size();
    // Shown as running before the first step can end the run.
    showRunning(true);
    if (!m_runner->apply(preset)) {
        showRunning(false);
        tell(QMessageBox::Warning, tr("预设“%1”无法开始应用。").arg(preset.name));
        return;
    }
    if (m_chooser)
        m_chooser->hide();
}

void PresetController::stop()
{
    if (!m_running)
        return;
    m_stopping = true;
    m_ui->presetStopButton->setEnabled(false);
    showStatus(tr("正在停止…"), tr("正在停止预设“%1”…").arg(m_runName));
    m_runner->stop();
}

// What is saved is what the module holds, not what the boxes happen to show
// (a typed value not yet sent, or nothing read since the start).
void PresetController::readStateForSave()
{
    if (m_parametersTimer.isActive())
        return;
    m_awaitParameters =
        connect(m_client->readings(), &ReadingStream::parametersReceived, this, &PresetController::onParametersForSave);
    m_parametersTimer.start(kParametersTimeoutMs);
    m_client->requestParameters();
}

void PresetController::onParametersForSave(const ParameterSample &sample)
{
    disconnect(m_awaitParameters);
    m_parametersTimer.stop();
    std::array<bool, kDeviceCount> pumpsOn {};
    for (const SetPointDisplay &display : kSetPointDisplays)
        pumpsOn[size_t(display.device)] = (m_ui->*display.pumpButton)->isChecked();
    auto *dialog =
        new PresetSaveDialog(sample.setPoints, pumpsOn, m_directory, m_chooser ? m_chooser.data() : m_window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &PresetSaveDialog::saved, this, [this](const QString &name) {
        if (m_chooser)
            m_chooser->reload(name);
    });
    dialog->open();
}

void PresetController::onStepStarted(int step, const PresetStep &presetStep)
{
    m_stepLine = tr("预设“%1” 第 %2/%3 步：%4").arg(m_runName).arg(step + 1).arg(m_stepCount).arg(stepText(presetStep));
    m_stepShort = QStringLiteral("%1/%2").arg(step + 1).arg(m_stepCount);
    if (!m_stopping)
        showStatus(m_stepShort, m_stepLine);
}

void PresetController::onProgress(const PresetProgress &progress)
{
    const SetPointDisplay &display = kSetPointDisplays[size_t(progress.device)];
    switch (progress.kind) {
    case PresetStep::Kind::SetPoint:
        (m_ui->*display.spinBox)->setValue(progress.readBack);
        break;
    case PresetStep::Kind::Pump:
        // The run switched the pump: its button shows it as a press would
        // have, without a command of its own.
        (m_ui->*display.pumpButton)->setChecked(progress.on);
        (m_ui->*display.pumpButton)->setText(progress.on ? tr("关泵") : tr("开泵"));
        break;
    case PresetStep::Kind::Wait:
    case PresetStep::Kind::WaitUntil:
        break;
    }
    if (!m_stopping)
        showStatus(m_stepShort + u' ' + shortProgressText(progress),
            m_stepLine + QStringLiteral(" · ") + progressText(progress));
}

void PresetController::onFinished(const PresetReport &report)
{
    if (!m_running)
        return;
    for (const SetPointDisplay &display : kSetPointDisplays) {
        if (const auto &value = report.readBack[size_t(display.device)])
            (m_ui->*display.spinBox)->setValue(*value);
    }
    showRunning(false);
    if (report.done()) {
        showStatus(tr("预设已应用"), tr("预设“%1”已应用，%2 步全部完成。").arg(m_runName).arg(report.stepCount));
        return;
    }
    showStatus(tr("预设未完成"), tr("预设“%1”未完成：%2").arg(m_runName, outcomeText(report)));
    tell(report.outcome == PresetReport::Outcome::Stopped ? QMessageBox::Information : QMessageBox::Warning,
        reportText(m_runName, report), report.reason);
}

// While a run lasts, the rows' buttons wait and the boxes only show, and
// "停止" stands where "预设" stood (the row has room for one of them); after
// it, the buttons are back as far as the port allows.
void PresetController::showRunning(bool running)
{
    m_running = running;
    m_stopping = false;
    const bool usable = !running && m_client->isOpen();
    for (const SetPointDisplay &display : kSetPointDisplays) {
        (m_ui->*display.setButton)->setEnabled(usable);
        (m_ui->*display.pumpButton)->setEnabled(usable);
        (m_ui->*display.spinBox)->setReadOnly(running);
    }
    m_ui->presetButton->setVisible(!running);
    m_ui->presetStopButton->setVisible(running);
    m_ui->presetStopButton->setEnabled(running);
}

void PresetController::showStatus(const QString &text, const QString &whole)
{
    m_ui->presetStatus->setText(text);
    m_ui->presetStatus->setToolTip(whole);
}

// Told in a box that does not block the window; a newer message replaces an older one.
void PresetController::tell(QMessageBox::Icon icon, const QString &text, const QString &details)
{
    if (!m_notice) {
        m_notice = new QMessageBox(icon, tr("预设"), QString(), QMessageBox::Ok, m_window);
        m_notice->setObjectName(QStringLiteral("presetNotice"));
        m_notice->setWindowModality(Qt::NonModal);
    }
    m_notice->setIcon(icon);
    setMessage(m_notice, text);
    m_notice->setDetailedText(details);
    m_notice->show();
}

} // namespace dvs

#include "moc_presetcontroller.cpp"
