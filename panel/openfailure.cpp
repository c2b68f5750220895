/*
 * Turns a failed port opening into one translated sentence for the operator. The sentence is
 * chosen by the failure's kind and filled in with the port's name and whatever detail that kind
 * carries: the permission advice, the process holding the port, or the system's error text. An
 * empty port name is checked before any kind. Other, and any kind without a case of its own, falls
 * through to the generic sentence at the end.
 */
#include "panel/openfailure.h"

#include <QCoreApplication>

namespace dvs {

namespace {

// The texts' translation context, named so that lupdate finds them.
struct OpenFailure {
    Q_DECLARE_TR_FUNCTIONS(OpenFailure)
};

} // namespace

QString describeOpenFailure(const QString &portName, const dvs::PortOpenFailure &failure)
{
    // An empty name outranks every failure kind: the list offered nothing to open, so the
    // failure's fields say nothing useful.
    if (portName.isEmpty())
        return OpenFailure::tr("没有选择串口：列表中没有可用的串口。");
    switch (failure.kind) {
    case dvs::PortOpenFailure::NotFound:
        return OpenFailure::tr("找不到设备 %1：设备不存在或已拔出，请检查连接后重新选择串口。").arg(portName);
    case dvs::PortOpenFailure::NoPermission: {
        const dvs::PermissionAdvice &a = failure.advice;
        // No group can use the device, so adding the user to a group is no help; the advice's udev
        // command is offered instead.
        if (a.group.isEmpty()) {
            return OpenFailure::tr("没有权限打开 %1：除 root 外没有用户组可以读写该设备，需要修改设备的权限。"
                                   "例如用 udev 规则把它交给 dialout 组：%2，然后执行 sudo usermod -aG dialout "
                                   "$USER，注销并重新登录。")
                .arg(portName, a.udevCommand);
        }
        // The user already belongs to the group but the running login predates that, so only
        // logging out and in again helps.
        if (a.inGroupAlready) {
            return OpenFailure::tr("没有权限打开 %1。当前用户已在该设备的用户组“%2”中，但本次登录早于加入该组："
                                   "请注销并重新登录。")
                .arg(portName, a.group);
        }
        return OpenFailure::tr("没有权限打开 %1。在 Linux 上请把当前用户加入拥有该设备的用户组“%2”："
                               "sudo usermod -aG %2 $USER，然后注销并重新登录。")
            .arg(portName, a.group);
    }
    case dvs::PortOpenFailure::Busy:
        // The holder is named only when its process id is known; the process's name is optional.
        // For example, holderPid 1234 with an empty holderName gives "进程 1234".
        if (failure.holderPid > 0) {
            const QString who = failure.holderName.isEmpty()
                ? OpenFailure::tr("进程 %1").arg(failure.holderPid)
                : OpenFailure::tr("“%1”（进程 %2）").arg(failure.holderName).arg(failure.holderPid);
            return OpenFailure::tr("串口 %1 已被其他程序占用：%2。请先关闭该程序。").arg(portName, who);
        }
        return OpenFailure::tr("串口 %1 已被其他程序占用（%2）。请先关闭使用它的程序。")
            .arg(portName, failure.systemError);
    case dvs::PortOpenFailure::BadAddress:
        return OpenFailure::tr("%1 不是有效的网络端口：应写作 tcp://主机:端口，例如 tcp://192.168.1.20:4001。")
            .arg(portName);
    case dvs::PortOpenFailure::HostNotFound:
        return OpenFailure::tr("找不到主机 %1：请检查主机名和网络（%2）。").arg(portName, failure.systemError);
    case dvs::PortOpenFailure::Refused:
        return OpenFailure::tr("%1 拒绝连接：该主机的这个端口上没有串口服务器在运行（%2）。")
            .arg(portName, failure.systemError);
    case dvs::PortOpenFailure::TimedOut:
        return OpenFailure::tr("连接 %1 超时：主机没有应答，请检查地址和网络（%2）。")
            .arg(portName, failure.systemError);
    case dvs::PortOpenFailure::BadCapture:
        return OpenFailure::tr("无法回放 %1：%2").arg(portName, failure.systemError);
    // Breaking out leads to the shared sentence below, which any kind not listed in the switch
    // also reaches.
    case dvs::PortOpenFailure::Other:
        break;
    }
    return OpenFailure::tr("串口 %1 无法打开：%2").arg(portName, failure.systemError);
}

} // namespace dvs
