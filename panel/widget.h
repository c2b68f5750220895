#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "device/readingstream.h"

class CmdServer;
class PortList;
class QMessageBox;
class QPushButton;
class ReconnectWatcher;
class StaleMarker;
namespace panel {
class RecordingControl;
}
namespace chart {
class TrendHistory;
class TrendWindow;
} // namespace chart

namespace Ui {
class Widget;
}

// The panel's one window and the controller behind it: it maps every press of
// the operator to one command of the serial link and shows what the module
// answers.
class Widget : public QWidget
{
    Q_OBJECT

public:
    explicit Widget(QWidget *parent = nullptr);
    ~Widget() override;

    // The decoded readings of the open link, for consumers beside the window.
    dvs::ReadingStream *readings() const;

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
    void sltPortLost(const QString &reason);
    void sltDeviceBack(const QString &portName);
    void sltStatusReceived(const dvs::StatusSample &sample);
    void sltParametersReceived(const dvs::ParameterSample &sample);
    void sltPaintPending();
    void on_recordButton_clicked(bool checked);
    void on_trendButton_clicked();

private:
    void setUpSupportLink();
    void showPortOpen();
    void showPortClosed();
    void setCommandButtonsEnabled(bool enabled);
    void sendSetPoint(dvs::Device device);
    void tellOperator(const QString &text);
    void endReconnectWait();
    void showInLog(const QString &text);
    void schedulePaint();
    void showStatus(const dvs::StatusReadings &readings);

    Ui::Widget *ui;
    QTimer refreshTimer;
    CmdServer *cmdServer;

    // The labels and the log box follow the frames at screen rate: a frame
    // after a quiet spell shows at once, one in a burst waits for the next
    // paint slot, and only the latest of each kind is shown then.
    QTimer m_paintTimer;
    QElapsedTimer m_sinceLastPaint;
    dvs::StatusReadings m_latestStatus {};
    bool m_statusPending = false;
    QByteArray m_latestFrame; // the last frame the link handed out
    bool m_hexPending = false;

    PortList *m_portList = nullptr;
    ReconnectWatcher *m_reconnect = nullptr;
    bool m_resumeAutoRefresh = false; // the auto refresh ran when the device went away
    StaleMarker *m_stale = nullptr;
    QMessageBox *m_notice = nullptr; // non-modal: what happened to the port, told without blocking
    panel::RecordingControl *m_recording;
    // Collected from the start, shown when the operator opens the chart.
    chart::TrendHistory *m_history;
    chart::TrendWindow *m_trend = nullptr;
};
