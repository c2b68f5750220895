/*
 * Opens and reads a file a user names only when it is a regular file within a byte bound, and
 * otherwise gives the reason as a translated string. On Unix, openRegularFile opens the descriptor
 * itself without blocking and checks it with fstat, so the type and size judged belong to the very
 * file opened, and then hands the descriptor to QFile. Elsewhere the path is checked with
 * isRegularFile and then opened by name. readRegularFile opens through openRegularFile and checks
 * the bound again on the bytes it actually reads.
 */
#include "device/regularfile.h"

#include <QCoreApplication>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace dvs {

namespace {

// English for the command lines; the window has a Chinese catalogue of them.
QString tooLarge(qint64 maxBytes)
{
    return QCoreApplication::translate("dvs::RegularFile", "larger than %1 bytes").arg(maxBytes);
}

QString notRegular() { return QCoreApplication::translate("dvs::RegularFile", "not a regular file"); }

} // namespace

bool openRegularFile(QFile *file, const QString &path, qint64 maxBytes, QString *error)
{
    // Closing and renaming first lets a QFile that was open before be reused; on any failure below
    // it stays closed, with the new name.
    file->close();
    file->setFileName(path);
#ifdef Q_OS_UNIX
    // O_NONBLOCK: opening a FIFO for reading would wait for its writer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *error = qt_error_string(errno);
        return false;
    }
    struct stat st {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = notRegular();
        ::close(fd);
        return false;
    }
    // A negative maxBytes skips the size check; with maxBytes 1024, a 1025-byte file is refused.
    if (maxBytes >= 0 && st.st_size > maxBytes) {
        *error = tooLarge(maxBytes);
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // With AutoCloseHandle the QFile closes the descriptor itself once it owns it; only when its
    // open fails is the descriptor closed here.
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        *error = file->errorString();
        ::close(fd);
        return false;
    }
    return true;
#else
    if (!isRegularFile(path, maxBytes, error))
        return false;
    if (!file->open(QIODevice::ReadOnly)) {
        *error = file->errorString();
        return false;
    }
    return true;
#endif
}

bool readRegularFile(const QString &path, qint64 maxBytes, QByteArray *out, QString *error)
{
    QFile file;
    if (!openRegularFile(&file, path, maxBytes, error))
        return false;
    // One byte past the bound tells a file that grew since it was looked at.
    QByteArray bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return false;
    }
    // With maxBytes 100 the read asks for 101 bytes, and getting all 101 means the file grew past
    // the bound after it was checked.
    if (bytes.size() > maxBytes) {
        *error = tooLarge(maxBytes);
        return false;
    }
    *out = bytes;
    return true;
}

bool isRegularFile(const QString &path, qint64 maxBytes, QString *error)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        *error = QCoreApplication::translate("dvs::RegularFile", "no such file");
        return false;
    }
    if (!info.isFile()) {
        *error = notRegular();
        return false;
    }
    if (maxBytes >= 0 && info.size() > maxBytes) {
        *error = tooLarge(maxBytes);
        return false;
    }
    return true;
}

} // namespace dvs
