#pragma once

#include <QByteArray>
#include <QVector>
#include <QWidget>

#include "device/readingstream.h"
#include "panel/panelparts.h"

class CmdServer;

namespace dvs {
class AlarmEngine;
class AlarmJournal;
class AlarmListDialog;
class AlarmSound;
class AlarmSpans;
class ModuleClient;
class PaintPacer;
class PortController;
class PresetController;
class RecordingControl;
class RefreshController;
class SetPointController;
class StaleMarker;
class TrendHistory;
class TrendWindow;
class ValueLabel;
} // namespace dvs

namespace Ui {
class Widget;
}

// The panel's one window: a view of the readings stream it is handed (the
// nineteen readings, the set-points, every frame as hex) whose presses go to
// the link through small controllers for the port, the refresh and the
// set-points. The parts it is handed outlive it.
class Widget : public QWidget
{
    Q_OBJECT

public:
    explicit Widget(const dvs::PanelParts &parts, QWidget *parent = nullptr);
    ~Widget() override;

private slots:
    void on_pushButton_clicked(bool checked);
    void on_pushButton_7_clicked(bool checked);
    void on_pushButton_10_clicked(bool checked);
    void on_pushButton_8_clicked(bool checked);
    void on_pushButton_12_clicked(bool checked);
    void on_pushButton_3_clicked();
    void on_pushButton_4_clicked();
    void on_pushButton_2_clicked(bool checked);
    void sltTimeOut();
    void on_comboBox_activated(const QString &arg1);
    void processResponse(QByteArray bdata);
    void on_pushButton_5_clicked();
    void on_pushButton_6_clicked();
    void on_pushButton_11_clicked();
    void on_pushButton_9_clicked();
    void on_recordButton_clicked(bool checked);
    void on_trendButton_clicked();
    void on_alarmButton_clicked();
    void on_presetButton_clicked();
    void on_presetStopButton_clicked();
    void sltStatusReceived(const dvs::StatusSample &sample);

private:
    void setUpSupportLink();
    void paintPending();
    void setUpAlarms(const dvs::PanelParts &parts);
    void openLimitsEditor();
    void tellAboutAlarms(const QString &text);

    Ui::Widget *ui;
    CmdServer *cmdServer;
    dvs::ModuleClient *m_client; // the commands go through the session's client, as the refresh's do
    dvs::TrendHistory *m_history;
    dvs::PortController *m_port;
    dvs::RefreshController *m_refresh;
    dvs::SetPointController *m_setPoints;
    dvs::RecordingControl *m_recording;
    dvs::PresetController *m_presets = nullptr;
    QVector<dvs::ValueLabel *> m_readingLabels; // by StatusField
    dvs::StaleMarker *m_stale;
    dvs::PaintPacer *m_pacer;
    dvs::TrendWindow *m_trend = nullptr;
    dvs::AlarmEngine *m_alarms = nullptr;
    dvs::AlarmSpans *m_alarmSpans = nullptr;
    dvs::AlarmJournal *m_journal = nullptr; // a review reads its folder
    dvs::AlarmSound *m_alarmSound = nullptr;
    dvs::AlarmListDialog *m_alarmList = nullptr;
    QString m_limitsPath;

    // Only the latest frame of each kind is shown at the next paint.
    dvs::StatusReadings m_latestStatus {};
    bool m_statusPending = false;
    QByteArray m_latestFrame;
    bool m_framePending = false;
};
