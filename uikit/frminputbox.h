#pragma once

#include <QDialog>

namespace Ui {
class frmInputBox;
}

// Frameless modal dialog asking for one line of text. Run it with exec():
// 1 after OK, 0 after Cancel or the title bar's close button; then read the
// accepted text with getValue().
class frmInputBox : public QDialog
{
    Q_OBJECT

public:
    explicit frmInputBox(QWidget *parent = nullptr);
    ~frmInputBox() override;

    void setPrompt(const QString &prompt);

    // The text accepted with OK, without white space at either end; empty
    // until OK has been pressed.
    QString getValue() const { return value; }

private slots:
    void on_btnOk_clicked();

private:
    Ui::frmInputBox *ui;
    QString value;
};
