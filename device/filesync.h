// Appending rows to a file and pushing them from the OS to the medium, for the
// files that promise whole rows and to lose at most their last second (the
// recorder's, the capture's, the alarm journal).
#pragma once

#include <QFile>
#include <QString>

namespace dvs {

// A row waits at most a second in its writer's memory, so a crash or a power
// cut loses no more than the last second; beyond this many bytes the buffer
// goes out at once, whatever the timer says.
constexpr int kFileFlushIntervalMs = 1000;
constexpr int kFileFlushBytes = 64 * 1024;

// Pushes what the OS holds for the file to the medium, so that a power cut
// loses no more than the writer's buffer did. A file that cannot be synced (a
// pipe to another program, a device) has its rows with the reader already:
// true. On failure, *error says why.
bool syncToMedium(QFile &file, QString *error);

// Writes the whole of `bytes` or nothing: a write that stops short (a full
// disk) is cut back to `committedSize`, the size the file had after its last
// whole row, where the file system lets it. On failure, *error says why.
bool appendWhole(QFile &file, const QByteArray &bytes, qint64 committedSize, QString *error);

// Makes a folder and those above it. False with *reason the system's
// (a read-only file system, no permission), which QDir::mkpath() keeps to
// itself: a file then opened there would only say that it is missing.
bool makeFolder(const QString &folder, QString *reason);

} // namespace dvs
