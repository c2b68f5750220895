#include "panel/openfailure.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace panel {

namespace {

QString tr(const char *text) { return QCoreApplication::translate("OpenFailure", text); }

// The device file of a port name as the serial-port module resolves it.
QString devicePath(const QString &portName)
{
    if (QDir::isAbsolutePath(portName))
        return portName;
#ifdef Q_OS_UNIX
    return QStringLiteral("/dev/") + portName;
#else
    return portName;
#endif
}

#ifdef Q_OS_UNIX
// The group that owns the device file, which a user must belong to.
QString deviceGroup(const QString &path)
{
    struct stat info {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QString();
    const group *owner = ::getgrgid(info.st_gid);
    return owner ? QString::fromLocal8Bit(owner->gr_name) : QString::number(info.st_gid);
}
#endif

} // namespace

LockHolder lockHolder(const QString &portName)
{
    LockHolder holder;
#ifdef Q_OS_UNIX
    // Lock files are named after the device: "LCK..ttyUSB0"; the serial-port
    // module turns the slashes of a longer name into underscores.
    const QString path = devicePath(portName);
    QString name = path.startsWith(QLatin1String("/dev/")) ? path.mid(5) : path;
    const QStringList names {name.replace(QLatin1Char('/'), QLatin1Char('_')), QFileInfo(path).fileName()};
    for (const QString &dir : {QStringLiteral("/run/lock"), QStringLiteral("/var/lock")}) {
        for (const QString &name : names) {
            QFile lock(dir + QStringLiteral("/LCK..") + name);
            if (!lock.open(QIODevice::ReadOnly))
                continue;
            // Both the classic "%10d\n" and the toolkit's "pid\nprogram\nhost\n" begin with the pid.
            const qint64 pid = lock.readLine().trimmed().toLongLong();
            if (pid <= 0 || (::kill(pid_t(pid), 0) != 0 && errno != EPERM))
                continue; // a lock left behind by a process that is gone
            QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
            holder.pid = pid;
            if (comm.open(QIODevice::ReadOnly))
                holder.program = QString::fromLocal8Bit(comm.readAll().trimmed());
            return holder;
        }
    }
#else
    Q_UNUSED(portName)
#endif
    return holder;
}

QString describeOpenFailure(const QString &portName, QSerialPort::SerialPortError error, const QString &errorString)
{
    const QString path = devicePath(portName);
    if (portName.isEmpty())
        return tr("没有选择串口：列表中没有可用的串口。");
    if (error == QSerialPort::DeviceNotFoundError || !QFileInfo::exists(path))
        return tr("找不到设备 %1：设备不存在或已拔出，请检查连接后重新选择串口。").arg(portName);

    const LockHolder holder = lockHolder(portName);
    if (holder.pid > 0 && holder.pid != QCoreApplication::applicationPid()) {
        const QString who = holder.program.isEmpty() ? tr("进程 %1").arg(holder.pid)
                                                     : tr("“%1”（进程 %2）").arg(holder.program).arg(holder.pid);
        return tr("串口 %1 已被其他程序占用：%2。请先关闭该程序。").arg(portName, who);
    }
#ifdef Q_OS_UNIX
    if (error == QSerialPort::PermissionError && ::euidaccess(QFile::encodeName(path).constData(), R_OK | W_OK) != 0) {
        QString group = deviceGroup(path);
        if (group.isEmpty())
            group = QStringLiteral("dialout");
        return tr("没有权限打开 %1。在 Linux 上请把当前用户加入拥有该设备的用户组“%2”（通常是 dialout）："
                  "sudo usermod -aG %2 $USER，然后注销并重新登录。")
            .arg(portName, group);
    }
#endif
    if (error == QSerialPort::PermissionError)
        return tr("串口 %1 已被其他程序占用（%2）。请先关闭使用它的程序。").arg(portName, errorString);
    return tr("串口 %1 无法打开：%2").arg(portName, errorString);
}

} // namespace panel
