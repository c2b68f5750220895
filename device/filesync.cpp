#include "device/filesync.h"

#include <QByteArray>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <io.h>
#endif

namespace dvs {

bool syncToMedium(QFile &file, QString *error)
{
#if defined(Q_OS_LINUX)
    const bool synced = ::fdatasync(file.handle()) == 0;
#elif defined(Q_OS_UNIX)
    const bool synced = ::fsync(file.handle()) == 0;
#elif defined(Q_OS_WIN)
    const bool synced = ::_commit(file.handle()) == 0;
#else
    Q_UNUSED(file);
    const bool synced = true;
#endif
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
            if (done > 0)
                file.resize(committedSize);
            return false;
        }
        done += written;
    }
    return true;
}

} // namespace dvs
