#include "device/filesync.h"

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

} // namespace dvs
