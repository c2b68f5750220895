// Shows one of the kit's dialogs the way a program built on the kit would:
// start routine, drag filter and the black theme applied to the application.
//   kit-demo info|question|error|input
// Prints the dialog's result (and the accepted text) when it closes.
#include <QApplication>
#include <QTextStream>

#include "panel/apptheme.h"
#include "uikit/appinit.h"
#include "uikit/appsetup.h"
#include "uikit/frminputbox.h"
#include "uikit/frmmessagebox.h"

namespace {

int showMessage(int type, const QString &text)
{
    frmMessageBox box;
    box.setMessage(text, type);
    return box.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    App::setupApplication();
    AppInit dragFilter;
    dvs::applyApplicationTheme(QStringLiteral(":/qss/black.css"));

    QTextStream out(stdout);
    out.setCodec("UTF-8");
    const QString mode = app.arguments().value(1, QStringLiteral("info"));
    if (mode == QLatin1String("input")) {
        frmInputBox box;
        box.setPrompt(QString::fromUtf8("请输入串口名称:"));
        const int result = box.exec();
        out << "result " << result << " value \"" << box.getValue() << "\"\n";
        return 0;
    }
    const QStringList types {QStringLiteral("info"), QStringLiteral("question"), QStringLiteral("error")};
    const QStringList texts {
        QString::fromUtf8("参数已保存。"), QString::fromUtf8("确定要删除吗?"), QString::fromUtf8("串口打开失败！")};
    const int type = types.indexOf(mode);
    if (type < 0) {
        out << "usage: kit-demo info|question|error|input\n";
        return 2;
    }
    out << "result " << showMessage(type, texts.at(type)) << "\n";
    return 0;
}
