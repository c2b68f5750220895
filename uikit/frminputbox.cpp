/*
 * The form comes from the generated Ui class, and setUp makes the dialog frameless and wires up
 * close and Cancel. OK stores the trimmed text, then accepts.
 */
#include "uikit/frminputbox.h"

#include "ui_frminputbox.h"
#include "uikit/framelessdialog.h"

frmInputBox::frmInputBox(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::frmInputBox)
{
    ui->setupUi(this);
    FramelessDialog::setUp(this, ui->lab_Ico, ui->lab_Title, ui->btnMenu_Close, ui->btnCancel);
}

frmInputBox::~frmInputBox() { delete ui; }

void frmInputBox::setPrompt(const QString &prompt) { ui->labInfo->setText(prompt); }

void frmInputBox::on_btnOk_clicked()
{
    // The value is stored before done(), so getValue() already holds it when exec() returns 1.
    value = ui->txtValue->text().trimmed();
    done(QDialog::Accepted);
    close();
}

#include "moc_frminputbox.cpp"
