// Reading the files a user names (limits, credentials, configuration,
// captures): only a regular file, and no more of it than a bound. A FIFO, a
// device or a folder in a file's place is refused at once instead of blocking
// the caller or feeding it without end (/dev/zero), and a file too large for
// what it holds is refused instead of filling the memory.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace dvs {

// Opens `path` read-only into `file` when it is a regular file of at most
// `maxBytes` (any size when negative, for a file read as a stream). The open
// itself never waits on a FIFO. False with *error saying why.
bool openRegularFile(QFile *file, const QString &path, qint64 maxBytes, QString *error);

// Reads all of `path` when it is a regular file of at most `maxBytes`,
// however the file changes while it is read. False with *error saying why.
bool readRegularFile(const QString &path, qint64 maxBytes, QByteArray *out, QString *error);

// True when `path` names a regular file of at most `maxBytes`, for a file that
// a library opens itself (QSettings); false with *error saying why.
bool isRegularFile(const QString &path, qint64 maxBytes, QString *error);

} // namespace dvs
