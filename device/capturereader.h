// A capture file read as a stream, a record at a time: the memory it takes
// is a line's, whatever the file's size, and opening it reads only its first
// line.
#pragma once

#include <QFile>
#include <QString>

#include "device/capture.h"

namespace dvs {

class CaptureReader
{
public:
    // A record's line beyond this is refused (a read of the port as hex).
    static constexpr qint64 kMaxLineBytes = 8 << 20;

    // Opens a regular file and checks its format line. False with error().
    bool open(const QString &path);
    // The next record. False at the end of the file, or at a line that does
    // not read as one (error() names it; empty at the end).
    bool next(CaptureRecord *record);
    QString error() const { return m_error; }
    // How far into the file the records read so far reach, in bytes.
    qint64 position() const { return m_file.pos(); }

private:
    QFile m_file;
    int m_line = 0;
    qint64 m_lastMicros = 0;
    QString m_error;
};

} // namespace dvs
