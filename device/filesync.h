// Pushing a file's written rows from the OS to the medium, for the files that
// promise to lose at most their last second (the recorder's, the alarm journal).
#pragma once

#include <QFile>
#include <QString>

namespace dvs {

// Pushes what the OS holds for the file to the medium, so that a power cut
// loses no more than the writer's buffer did. A file that cannot be synced (a
// pipe to another program, a device) has its rows with the reader already:
// true. On failure, *error says why.
bool syncToMedium(QFile &file, QString *error);

} // namespace dvs
