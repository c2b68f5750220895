// Reads a recording back into columns: a CSV file of the recorder or of
// dvs-ctl watch --csv, or a capture, whose status frames are cut and decoded
// by the protocol layer. Read a chunk at a time (step()), so that a window
// shows its progress and can cancel between two chunks; the memory it takes
// beyond the columns is a chunk's.
//
// Every file it refuses gets one message that names the line: not a
// recording of ours, a header of another version, a row with too few or too
// many fields, a time or a number that is not one, an empty file, a file too
// large, a file that shrank or was replaced while it was read. A last row
// without its line end (the recorder stopped by a crash halfway through it)
// is left out, and warning() says so; so does a file that grew while it was
// read (a recording still running), read as far as it reached when opened.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QString>

#include <memory>

#include "device/capturereader.h"
#include "device/responseframer.h"
#include "record/recording.h"

namespace dvs {

class RecordingReader
{
    Q_DECLARE_TR_FUNCTIONS(dvs::RecordingReader)

public:
    // Beyond this a file is refused at once: about 3.5 hours at line rate.
    static constexpr qint64 kMaxBytes = qint64(560) << 20;
    // And beyond this many rows, when it comes to them: some 260 MB of
    // columns, 3.8 hours at line rate.
    static constexpr int kMaxRows = 3'000'000;
    static constexpr qint64 kChunkBytes = 4 << 20;
    // A line longer than this is no row of ours (a binary file, say).
    static constexpr int kMaxLineBytes = 4096;

    enum class State { Reading, Done, Failed };

    RecordingReader();
    ~RecordingReader();

    // Opens a regular file and reads its first line. False with error().
    bool open(const QString &path);
    // Reads the next chunk: Reading while more is left, then Done, or Failed
    // with error().
    State step();
    // Reads to the end in one go.
    State readAll();

    // Between 0 and 1: how far into the file the reading has come.
    double progress() const;
    QString error() const { return m_error; }
    QString warning() const { return m_warning; }
    const Recording &recording() const { return m_recording; }
    Recording takeRecording() { return std::move(m_recording); }

private:
    bool readHeader(const QByteArray &line);
    bool readRow(const QByteArray &line);
    State stepCsv();
    State stepCapture();
    State fail(const QString &what);
    State finish();
    bool fileChanged() const;

    QString m_path;
    QFile m_file;
    qint64 m_openedSize = 0;
    QDateTime m_openedModified;
    qint64 m_consumed = 0; // bytes of the file read so far
    QByteArray m_carry;    // the start of a line whose end the next chunk holds
    int m_line = 0;        // lines read whole
    bool m_capture = false;
    // A capture's records and where its frames stand.
    std::unique_ptr<CaptureReader> m_captureReader;
    ResponseFramer m_framer;
    qint64 m_captureStartMs = 0;
    int m_captureOffset = 0;
    Recording m_recording;
    QString m_error, m_warning;
};

} // namespace dvs
