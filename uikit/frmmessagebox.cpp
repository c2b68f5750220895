/*
 * A message dialog whose icon, title and Cancel visibility come from a table indexed by message
 * type. setMessage applies one row and the text, and OK accepts with result 1. The window title is
 * copied from the title label after every call.
 */
#include "uikit/frmmessagebox.h"

#include <iterator>

#include "ui_frmmessagebox.h"
#include "uikit/framelessdialog.h"

namespace {

// One table row: a style sheet for the main icon label, a UTF-8 title, and whether Cancel is
// hidden.
struct MessageLook {
    const char *iconStyle;
    const char *title;
    bool hidesCancel;
};

// Indexed by message type. A question keeps Cancel as it is, so once hidden
// by an information or error message it stays hidden.
const MessageLook looks[] = {
    {"border-image: url(:/image/msg_info.png);", "提示", true},
    {"border-image: url(:/image/msg_question.png);", "询问", false},
    {"border-image: url(:/image/msg_error.png);", "错误", true},
};

} // namespace

frmMessageBox::frmMessageBox(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::frmMessageBox)
{
    ui->setupUi(this);
    FramelessDialog::setUp(this, ui->lab_Ico, ui->lab_Title, ui->btnMenu_Close, ui->btnCancel);
}

frmMessageBox::~frmMessageBox() { delete ui; }

void frmMessageBox::setMessage(const QString &msg, int type)
{
    // A type outside 0..2, such as -1 or 3, skips the table, so the icon, title and Cancel keep
    // their current state and only the text changes.
    if (type >= 0 && type < int(std::size(looks))) {
        const MessageLook &look = looks[type];
        ui->labIcoMain->setStyleSheet(QString::fromUtf8(look.iconStyle));
        ui->lab_Title->setText(QString::fromUtf8(look.title));
        if (look.hidesCancel)
            ui->btnCancel->setVisible(false);
    }
    ui->labInfo->setText(msg);
    // With an out-of-range type, this reuses the title left by the previous call or by the form.
    setWindowTitle(ui->lab_Title->text());
}

void frmMessageBox::on_btnOk_clicked()
{
    done(QDialog::Accepted);
    close();
}

#include "moc_frmmessagebox.cpp"
