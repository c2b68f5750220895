/*
 * Reads the broker's user name and password from a file. It refuses the file before reading when
 * it is missing or its permission bits let others read or write it. Only the first line is used,
 * split at its first colon.
 */
#include "bridge/credentials.h"

#include "bridge/exitstatus.h"
#include "device/regularfile.h"

#include <QFile>
#include <QFileInfo>

namespace dvs {

namespace {

// A user and a password on one line.
const qint64 kMaxCredentialsBytes = 64 * 1024;

} // namespace

int readCredentials(const QString &path, Credentials *out, QString *reason)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        *reason = QStringLiteral("%1: no such credentials file").arg(path);
        return kExitConfig;
    }
    // Only the "other" bits are tested; the owner and group may still read the file.
    if (info.permissions() & (QFile::ReadOther | QFile::WriteOther)) {
        *reason = QStringLiteral("%1: the credentials file is open to others; "
                                 "chmod o-rw it (the service's user or group alone may read it)")
                      .arg(path);
        return kExitConfig;
    }
    QByteArray text;
    QString problem;
    if (!readRegularFile(path, kMaxCredentialsBytes, &text, &problem)) {
        *reason = QStringLiteral("%1: cannot read the credentials file: %2").arg(path, problem);
        return kExitNoPermission;
    }
    // Drops carriage returns so a file saved with CRLF endings still parses.
    const QString line = QString::fromUtf8(text.split('\n').value(0)).remove(QLatin1Char('\r'));
    const int colon = line.indexOf(QLatin1Char(':'));
    // No colon, or one in the first position (an empty user), is refused.
    if (colon <= 0) {
        *reason = QStringLiteral("%1: the first line must read user:password").arg(path);
        return kExitConfig;
    }
    out->username = line.left(colon);
    // Split at the first colon: "bridge:a:b" gives user "bridge" and password "a:b"; the password
    // may be empty.
    out->password = line.mid(colon + 1);
    return kExitOk;
}

} // namespace dvs
