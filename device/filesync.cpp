/*
 * Helpers for appends that must survive a crash. One pushes a file's data to storage with the
 * platform's sync call. One writes a byte array whole or cuts the file back to its last whole row.
 * One creates folders and reports the system's reason when it cannot.
 */
#include "device/filesync.h"

#include <QByteArray>

#include <cerrno>

#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <io.h>
#endif

namespace dvs {

bool syncToMedium(QFile &file, QString *error)
{
#if defined(Q_OS_LINUX)
    // fdatasync skips metadata that reading the data back does not need, which makes it cheaper
    // than fsync.
    const bool synced = ::fdatasync(file.handle()) == 0;
#elif defined(Q_OS_UNIX)
    const bool synced = ::fsync(file.handle()) == 0;
#elif defined(Q_OS_WIN)
    const bool synced = ::_commit(file.handle()) == 0;
#else
    Q_UNUSED(file);
    const bool synced = true;
#endif
    // An EINVAL from the sync call marks a file that cannot be synced, such as a pipe. It is
    // counted as success.
    if (synced || errno == EINVAL)
        return true;
    *error = qt_error_string(errno);
    return false;
}

bool appendWhole(QFile &file, const QByteArray &bytes, qint64 committedSize, QString *error)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        // A short count carries no reason; the next write returns the error.
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) {
            *error = file.errorString();
            // The file is cut back only when part of the bytes went out. A first write that fails
            // has left nothing to undo.
            if (done > 0)
                file.resize(committedSize);
            return false;
        }
        done += written;
    }
    return true;
}

bool makeFolder(const QString &folder, QString *reason)
{
    if (QDir().mkpath(folder))
        return true;
#ifdef Q_OS_UNIX
    QString path;
    // Each level is created in turn from the root. For /a/b the empty first part is skipped, then
    // /a/ and /a/b/ are tried, so the first mkdir that fails supplies errno.
    for (const QString &part : QDir::cleanPath(QDir().absoluteFilePath(folder)).split(QLatin1Char('/'))) {
        path += part + QLatin1Char('/');
        if (part.isEmpty() || QFileInfo(path).isDir())
            continue;
        if (::mkdir(QFile::encodeName(path).constData(), 0777) != 0 && errno != EEXIST) {
            *reason = qt_error_string(errno);
            return false;
        }
    }
#endif
    // This also catches a mkpath failure that no mkdir explains, or a path that exists but is a
    // file.
    if (QFileInfo(folder).isDir())
        return true;
    *reason = QStringLiteral("not a folder");
    return false;
}

} // namespace dvs
