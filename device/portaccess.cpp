/*
 * Turns a failed serial open into an explanation a user can act on. diagnoseOpenFailure sorts
 * QSerialPort's error into not found, no permission or busy. On Unix it separates permission from
 * busy by checking access itself. It then builds advice from the device's group and mode, or reads
 * lock files to name the process holding the port. The file also rebuilds extra port names from
 * the environment, formats USB identifiers and maps bare names to /dev paths.
 */
#include "device/portaccess.h"

#include "device/transportfactory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QStringList>
#include <QVector>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace dvs {

namespace {

#ifdef Q_OS_UNIX

// Where QSerialPort (and the classic UUCP tools) keep "LCK..name" files,
// with '/' in the name turned into '_' ("LCK..pts_3").
const char *const kLockDirectories[] = {"/run/lock", "/var/lock", "/var/spool/locks", "/var/spool/uucp", "/tmp"};

// Looks for a lock file in each directory in turn, so /dev/pts/3 is sought as LCK..pts_3. It
// returns the first live holder's name and sets *pid. A lock whose first line is not a positive
// number naming a running process is passed over. An empty result means no live holder was found.
QString lockHolder(const QString &location, qint64 *pid)
{
    QString name = location;
    if (name.startsWith(QLatin1String("/dev/")))
        name.remove(0, 5);
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    for (const char *dir : kLockDirectories) {
        QFile lock(QString::fromLatin1(dir) + QLatin1String("/LCK..") + name);
        if (!lock.open(QIODevice::ReadOnly))
            continue;
        // QLockFile writes "pid\napp\nhost\n"; the classic format is "%10d\n".
        const QList<QByteArray> lines = lock.readAll().split('\n');
        bool ok = false;
        const qint64 holder = lines.value(0).trimmed().toLongLong(&ok);
        // Signal 0 only probes whether the process exists. ESRCH means it does not; EPERM still
        // means it exists under another user.
        if (!ok || holder <= 0 || (::kill(pid_t(holder), 0) != 0 && errno == ESRCH))
            continue; // stale: not what stops the open
        *pid = holder;
        // The process's own name from /proc is preferred. Without it, the lock's second line gives
        // the QLockFile application name, and a classic-format lock gives an empty name.
        QFile comm(QStringLiteral("/proc/%1/comm").arg(holder));
        if (comm.open(QIODevice::ReadOnly))
            return QString::fromLocal8Bit(comm.readAll().trimmed());
        return QString::fromLocal8Bit(lines.value(1).trimmed());
    }
    return QString();
}

// Whether the user who runs this is listed in the group, by the group
// database: a group joined after the session began counts here, not yet in
// the process's own groups.
bool userListedInGroup(gid_t gid)
{
    const passwd *user = ::getpwuid(::getuid());
    if (!user)
        return false;
    // When 64 entries are too few, getgrouplist fails and stores the needed size in count. One
    // retry with that size then holds the whole list.
    int count = 64;
    QVector<gid_t> groups(count);
    if (::getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0) {
        groups.resize(count);
        if (::getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0)
            return false;
    }
    groups.resize(count);
    return groups.contains(gid);
}

PermissionAdvice adviseOnDevice(const QString &location)
{
    struct stat st {
    };
    // A device that cannot be stat'ed gets advice with no group, which leads to the udev rule in
    // advisePermission.
    if (::stat(QFile::encodeName(location).constData(), &st) != 0)
        return advisePermission({location, 0, QString(), 0, false});
    const group *g = ::getgrgid(st.st_gid);
    // Only the permission bits of the mode are kept. The group name falls back to the number when
    // the group database has no entry for it.
    return advisePermission(
        {location, uint(st.st_gid), g ? QString::fromLocal8Bit(g->gr_name) : QString::number(st.st_gid),
            uint(st.st_mode & 07777), userListedInGroup(st.st_gid)});
}

// True only when access is refused for lack of permission. A missing device or any other error
// gives false, which the caller reports as busy.
bool accessDenied(const QString &location)
{
    // As the open itself is checked: with the effective user and groups.
    return ::faccessat(AT_FDCWD, QFile::encodeName(location).constData(), R_OK | W_OK, AT_EACCESS) != 0 &&
        errno == EACCES;
}

#endif

} // namespace

PermissionAdvice advisePermission(const DeviceAccess &device)
{
    const uint groupReadWrite = 060;
    PermissionAdvice advice;
    // A device owned by a group other than root that grants that group read and write only needs
    // the user in the group: mode 0660 with group dialout advises dialout. Any other device gets a
    // udev rule that sets it up that way.
    if (device.groupId != 0 && !device.groupName.isEmpty() && (device.mode & groupReadWrite) == groupReadWrite) {
        advice.group = device.groupName;
        advice.inGroupAlready = device.userInGroup;
        return advice;
    }
    // The name below /dev, as udev matches it.
    const QString kernelName = device.location.startsWith(QLatin1String("/dev/"))
        ? device.location.mid(5)
        : QFileInfo(device.location).fileName();
    // The rule gives the kernel name group dialout and mode 0660; udevadm trigger then applies it
    // to devices already present.
    advice.udevCommand = QStringLiteral("echo 'KERNEL==\"%1\", GROUP=\"dialout\", MODE=\"0660\"' | "
                                        "sudo tee /etc/udev/rules.d/70-dvs-serial.rules && sudo udevadm trigger")
                             .arg(kernelName);
    return advice;
}

QStringList extraPortPaths()
{
    // Empty pieces are dropped, so a trailing or doubled separator adds no name.
    const QStringList parts = qEnvironmentVariable("DVS_EXTRA_PORTS").split(QDir::listSeparator(), Qt::SkipEmptyParts);
    if (QDir::listSeparator() != QLatin1Char(':'))
        return parts;
    // The separator is also the colon of "tcp://HOST:PORT" and "replay:FILE":
    // those pieces are joined again.
    QStringList names;
    for (int i = 0; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        const bool tcp = part.compare(QLatin1String("tcp"), Qt::CaseInsensitive) == 0 && i + 1 < parts.size() &&
            parts.at(i + 1).startsWith(QLatin1String("//"));
        if (tcp) {
            QString name = part + QLatin1Char(':') + parts.at(++i);
            bool isPort = false;
            if (i + 1 < parts.size() && (parts.at(i + 1).toUInt(&isPort), isPort))
                name += QLatin1Char(':') + parts.at(++i);
            names.append(name);
        } else if (part == QLatin1String("replay") && i + 1 < parts.size()) {
            // "replay" is joined with just the following piece, so "replay:/tmp/a.cap" comes back
            // whole.
            names.append(part + QLatin1Char(':') + parts.at(++i));
        } else {
            names.append(part);
        }
    }
    return names;
}

QString vidPid(const QSerialPortInfo &info)
{
    // Both identifiers are needed. Each is written as four hex digits with leading zeros, so 0x403
    // and 0x6001 give 0403:6001.
    if (!info.hasVendorIdentifier() || !info.hasProductIdentifier())
        return QString();
    return QStringLiteral("%1:%2")
        .arg(info.vendorIdentifier(), 4, 16, QLatin1Char('0'))
        .arg(info.productIdentifier(), 4, 16, QLatin1Char('0'));
}

QString portSystemLocation(const QString &name)
{
#ifdef Q_OS_UNIX
    // Only a relative name that portKind classes as serial gets /dev/ in front, so ttyUSB0 becomes
    // /dev/ttyUSB0. Absolute paths and names of other kinds pass through unchanged.
    if (!name.startsWith(QLatin1Char('/')) && portKind(name) == PortKind::Serial)
        return QLatin1String("/dev/") + name;
#endif
    return name;
}

PortOpenFailure diagnoseOpenFailure(
    const QString &portName, QSerialPort::SerialPortError error, const QString &errorString)
{
    PortOpenFailure failure;
    failure.systemError = errorString;
    // Errors other than not found and permission keep the kind a default PortOpenFailure has,
    // carrying only the system's text.
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        failure.kind = PortOpenFailure::NotFound;
        break;
    case QSerialPort::PermissionError: {
#ifdef Q_OS_UNIX
        const QString location = portSystemLocation(portName);
        // Access is checked again because QSerialPort reports a port opened by another process as
        // a permission error too. When read and write would be allowed, the refusal is taken as
        // busy.
        if (accessDenied(location)) {
            failure.kind = PortOpenFailure::NoPermission;
            failure.advice = adviseOnDevice(location);
        } else {
            failure.kind = PortOpenFailure::Busy;
            failure.holderName = lockHolder(location, &failure.holderPid);
        }
#else
        // Windows reports a port open in another program as access denied.
        Q_UNUSED(portName);
        failure.kind = PortOpenFailure::Busy;
#endif
        break;
    }
    default:
        break;
    }
    return failure;
}

} // namespace dvs
