#include "panel/openfailure.h"

#include <QCoreApplication>

#include "device/portaccess.h"

namespace dvs {

namespace {

// The texts' translation context, named so that lupdate finds them.
struct OpenFailure {
    Q_DECLARE_TR_FUNCTIONS(OpenFailure)
};

} // namespace

QString describeOpenFailure(const QString &portName, QSerialPort::SerialPortError error, const QString &errorString)
{
    if (portName.isEmpty())
        return OpenFailure::tr("没有选择串口：列表中没有可用的串口。");
    const dvs::PortOpenFailure failure = dvs::diagnoseOpenFailure(portName, error, errorString);
    switch (failure.kind) {
    case dvs::PortOpenFailure::NotFound:
        return OpenFailure::tr("找不到设备 %1：设备不存在或已拔出，请检查连接后重新选择串口。").arg(portName);
    case dvs::PortOpenFailure::NoPermission: {
        const QString group = failure.group.isEmpty() ? QStringLiteral("dialout") : failure.group;
        return OpenFailure::tr("没有权限打开 %1。在 Linux 上请把当前用户加入拥有该设备的用户组“%2”（通常是 dialout）："
                               "sudo usermod -aG %2 $USER，然后注销并重新登录。")
            .arg(portName, group);
    }
    case dvs::PortOpenFailure::Busy:
        if (failure.holderPid > 0) {
            const QString who = failure.holderName.isEmpty()
                ? OpenFailure::tr("进程 %1").arg(failure.holderPid)
                : OpenFailure::tr("“%1”（进程 %2）").arg(failure.holderName).arg(failure.holderPid);
            return OpenFailure::tr("串口 %1 已被其他程序占用：%2。请先关闭该程序。").arg(portName, who);
        }
        return OpenFailure::tr("串口 %1 已被其他程序占用（%2）。请先关闭使用它的程序。")
            .arg(portName, failure.systemError);
    case dvs::PortOpenFailure::Other:
        break;
    }
    return OpenFailure::tr("串口 %1 无法打开：%2").arg(portName, failure.systemError);
}

} // namespace dvs
