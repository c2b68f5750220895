#pragma once

#include <QDialog>

namespace Ui {
class frmMessageBox;
}

// Frameless modal message box with OK and Cancel. Run it with exec():
// 1 after OK, 0 after Cancel or the title bar's close button.
class frmMessageBox : public QDialog
{
    Q_OBJECT

public:
    explicit frmMessageBox(QWidget *parent = nullptr);
    ~frmMessageBox() override;

    // type 0 information, 1 question, 2 error; any other type changes only the text.
    void setMessage(const QString &msg, int type);

private slots:
    void on_btnOk_clicked();

private:
    Ui::frmMessageBox *ui;
};
