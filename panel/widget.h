#ifndef DVS_PANEL_WIDGET_H
#define DVS_PANEL_WIDGET_H

#include <QByteArray>
#include <QString>
#include <QTimer>
#include <QWidget>

class CmdServer;
class QPushButton;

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
    void sltPortLost();

private:
    void setUpSupportLink();
    void fillPortList();
    void showPortOpen();
    void showPortClosed();
    void showInLog(const QString &text);
    void showParameters(const QByteArray &frame);
    void showStatus(const QByteArray &frame);

    Ui::Widget *ui;
    QTimer refreshTimer;
    CmdServer *cmdServer;
};

#endif // DVS_PANEL_WIDGET_H
