/*
 * Turns a PortOpenFailure into two forms of the same reason. openFailure gives a Failure whose
 * kind a front-end maps to its exit status or notice, with a one-line reason that leaves out the
 * port. describeOpenFailure gives a translatable sentence for the operator that names the port.
 * Both switch on the same kinds in parallel, so a new kind needs a case in each. Other leaves each
 * switch and ends in the general cannot-open text. The permission case picks one of three pieces
 * of advice from the PermissionAdvice carried in the failure.
 */
#include "client/failure.h"

#include <QCoreApplication>

namespace dvs {

Failure openFailure(const PortOpenFailure &f)
{
    // NotFound, Busy, HostNotFound, Refused, TimedOut and BadCapture all become Unavailable. Only
    // BadAddress becomes BadPortName, only NoPermission becomes NoPermission, and Other becomes
    // CannotOpen, so a front-end that tells kinds apart sees these groups.
    switch (f.kind) {
    case PortOpenFailure::NotFound:
        return {
            Failure::Unavailable, QStringLiteral("no such port (%1); \"dvs-ctl ports\" lists them").arg(f.systemError)};
    case PortOpenFailure::NoPermission: {
        const PermissionAdvice &a = f.advice;
        // An empty group means that no group but root may use the device. The advice is then to
        // change its permissions with the carried udevCommand, not to join a group.
        if (a.group.isEmpty()) {
            return {Failure::NoPermission,
                QStringLiteral("permission denied: no group but root may read and write the device, so its "
                               "permissions must change; e.g. a udev rule that gives it to dialout (%1), then "
                               "sudo usermod -aG dialout $USER and log in again")
                    .arg(a.udevCommand)};
        }
        // The user already belongs to the group but the running session predates joining it, so
        // only a new login helps.
        if (a.inGroupAlready) {
            return {Failure::NoPermission,
                QStringLiteral("permission denied: you are in the device's group %1, but this session began "
                               "before you joined it; log in again")
                    .arg(a.group)};
        }
        return {Failure::NoPermission,
            QStringLiteral("permission denied: the device belongs to group %1; add yourself to it "
                           "(sudo usermod -aG %1 $USER) and log in again")
                .arg(a.group)};
    }
    case PortOpenFailure::Busy:
        // A positive pid means the holder was identified, though its name may still be empty and
        // is then shown as "?". For example, pid 4711 with no name gives "held by another program
        // (?, pid 4711); close it first". Without a pid, the system's error text is shown instead.
        if (f.holderPid > 0) {
            return {Failure::Unavailable,
                QStringLiteral("held by another program (%1, pid %2); close it first")
                    .arg(f.holderName.isEmpty() ? QStringLiteral("?") : f.holderName)
                    .arg(f.holderPid)};
        }
        return {
            Failure::Unavailable, QStringLiteral("held by another program (%1); close it first").arg(f.systemError)};
    case PortOpenFailure::BadAddress:
        return {Failure::BadPortName, QStringLiteral("not a network port: write tcp://HOST:PORT")};
    case PortOpenFailure::HostNotFound:
        return {Failure::Unavailable, QStringLiteral("no such host (%1)").arg(f.systemError)};
    case PortOpenFailure::Refused:
        return {Failure::Unavailable,
            QStringLiteral("connection refused: no serial device server on that port (%1)").arg(f.systemError)};
    case PortOpenFailure::TimedOut:
        return {Failure::Unavailable, QStringLiteral("the host does not answer (%1)").arg(f.systemError)};
    case PortOpenFailure::BadCapture:
        return {Failure::Unavailable, QStringLiteral("cannot replay: %1").arg(f.systemError)};
    // Breaks out so that Other shares the general return below the switch.
    case PortOpenFailure::Other:
        break;
    }
    return {Failure::CannotOpen, QStringLiteral("cannot open: %1").arg(f.systemError)};
}

namespace {

// The texts' translation context, named so that lupdate finds them.
struct OpenFailure {
    Q_DECLARE_TR_FUNCTIONS(OpenFailure)
};

} // namespace

QString describeOpenFailure(const QString &portName, const PortOpenFailure &failure)
{
    // An empty name means no port was chosen at all. This is checked before the failure's kind,
    // since every other text names the port.
    if (portName.isEmpty())
        return OpenFailure::tr("没有选择串口：列表中没有可用的串口。");
    switch (failure.kind) {
    case PortOpenFailure::NotFound:
        return OpenFailure::tr("找不到设备 %1：设备不存在或已拔出，请检查连接后重新选择串口。").arg(portName);
    case PortOpenFailure::NoPermission: {
        const PermissionAdvice &a = failure.advice;
        if (a.group.isEmpty()) {
            // The two-argument arg() fills %1 and %2 in one pass, so a % sequence inside the port
            // name or the command is not substituted again.
            return OpenFailure::tr("没有权限打开 %1：除 root 外没有用户组可以读写该设备，需要修改设备的权限。"
                                   "例如用 udev 规则把它交给 dialout 组：%2，然后执行 sudo usermod -aG dialout "
                                   "$USER，注销并重新登录。")
                .arg(portName, a.udevCommand);
        }
        if (a.inGroupAlready) {
            return OpenFailure::tr("没有权限打开 %1。当前用户已在该设备的用户组“%2”中，但本次登录早于加入该组："
                                   "请注销并重新登录。")
                .arg(portName, a.group);
        }
        return OpenFailure::tr("没有权限打开 %1。在 Linux 上请把当前用户加入拥有该设备的用户组“%2”："
                               "sudo usermod -aG %2 $USER，然后注销并重新登录。")
            .arg(portName, a.group);
    }
    case PortOpenFailure::Busy:
        if (failure.holderPid > 0) {
            // The holder is described by its pid alone when its name is unknown, or by name and
            // pid otherwise. That piece is itself translated and then inserted as %2 of the
            // sentence.
            const QString who = failure.holderName.isEmpty()
                ? OpenFailure::tr("进程 %1").arg(failure.holderPid)
                : OpenFailure::tr("“%1”（进程 %2）").arg(failure.holderName).arg(failure.holderPid);
            return OpenFailure::tr("串口 %1 已被其他程序占用：%2。请先关闭该程序。").arg(portName, who);
        }
        // Without an identified holder, the system's error text takes the holder's place.
        return OpenFailure::tr("串口 %1 已被其他程序占用（%2）。请先关闭使用它的程序。")
            .arg(portName, failure.systemError);
    case PortOpenFailure::BadAddress:
        return OpenFailure::tr("%1 不是有效的网络端口：应写作 tcp://主机:端口，例如 tcp://192.168.1.20:4001。")
            .arg(portName);
    case PortOpenFailure::HostNotFound:
        return OpenFailure::tr("找不到主机 %1：请检查主机名和网络（%2）。").arg(portName, failure.systemError);
    case PortOpenFailure::Refused:
        return OpenFailure::tr("%1 拒绝连接：该主机的这个端口上没有串口服务器在运行（%2）。")
            .arg(portName, failure.systemError);
    case PortOpenFailure::TimedOut:
        return OpenFailure::tr("连接 %1 超时：主机没有应答，请检查地址和网络（%2）。")
            .arg(portName, failure.systemError);
    case PortOpenFailure::BadCapture:
        return OpenFailure::tr("无法回放 %1：%2").arg(portName, failure.systemError);
    case PortOpenFailure::Other:
        break;
    }
    // Other, and any kind that leaves the switch, ends here with the system's error text.
    return OpenFailure::tr("串口 %1 无法打开：%2").arg(portName, failure.systemError);
}

} // namespace dvs
