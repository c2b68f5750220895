// The presets beside the set-point rows: "预设" opens them (apply one after
// confirming its steps, or save the module's state as one), the status
// under it tells which step of a run is under way and where its value
// stands, and "停止", in its place during a run, stops the run. While a run lasts the rows' own buttons wait, so
// that no press of the operator's slips between the run's writes; the boxes
// show each value read back, a ramp moving in them.
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "device/protocol.h"
#include "device/readingstream.h"
#include "presets/presetdirectory.h"

namespace Ui {
class Widget;
}

namespace dvs {

class ModuleClient;
class PresetDialog;
class PresetRunner;
struct PresetProgress;
struct PresetReport;

class PresetController : public QObject
{
    Q_OBJECT

public:
    // How long the module's set-points are awaited before saving them.
    static constexpr int kParametersTimeoutMs = 2000;

    PresetController(
        Ui::Widget *ui, ModuleClient *client, PresetRunner *runner, const PresetDirectory &directory, QWidget *window);

    // A press of "预设".
    void openChooser();
    // A press of "停止".
    void stop();

private:
    void confirm(const Preset &preset);
    void apply(const Preset &preset);
    void readStateForSave();
    void onParametersForSave(const ParameterSample &sample);
    void onStepStarted(int step, const PresetStep &presetStep);
    void onProgress(const PresetProgress &progress);
    void onFinished(const PresetReport &report);
    void showRunning(bool running);
    // The row has room for a few characters; the whole line is its tool tip.
    void showStatus(const QString &text, const QString &whole);
    void tell(QMessageBox::Icon icon, const QString &text, const QString &details = QString());

    Ui::Widget *m_ui;
    ModuleClient *m_client;
    PresetRunner *m_runner;
    PresetDirectory m_directory;
    QWidget *m_window;
    QPointer<PresetDialog> m_chooser;
    QPointer<QMessageBox> m_notice; // non-modal: how a run ended, told without blocking
    QMetaObject::Connection m_awaitParameters;
    QTimer m_parametersTimer;
    QString m_runName;
    int m_stepCount = 0;
    QString m_stepLine;  // the step under way, which each progress completes
    QString m_stepShort; // the same in the row: "2/5"
    bool m_running = false;
    bool m_stopping = false; // the operator's stop, until the run has ended
};

} // namespace dvs
