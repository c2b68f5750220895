// Writes the module's status readings to a CSV file while recording: one row
// per status frame of the readings stream, in the shape a spreadsheet opens
// without questions (RFC 4180, UTF-8 with a byte-order mark, '.' decimals).
#pragma once

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>

#include "device/readingstream.h"

namespace dvs {

class CsvRecorder : public QObject
{
    Q_OBJECT

public:
    explicit CsvRecorder(QObject *parent = nullptr);
    // Finishes a recording still running, as stop() does.
    ~CsvRecorder() override;

    // Creates (or empties) the file, writes the header and from then on one
    // row per status frame that the stream emits. False, recording nothing,
    // when the file cannot be created or the header not written; errorString()
    // says why. A recording already running is finished first.
    bool start(const QString &path, const ReadingStream *stream);
    // Writes what is buffered and closes the file. Does nothing when idle.
    void stop();

    bool isRecording() const { return m_file.isOpen(); }
    QString path() const { return m_path; }
    QString errorString() const { return m_error; }
    qint64 rowCount() const { return m_rows; } // rows of the current or last recording

    // The file's first row (with its line end, without the byte-order mark)
    // and one row for a sample: the time of reception with milliseconds and
    // the UTC offset, then the nineteen readings in the table's order.
    static QByteArray headerRow();
    static QByteArray row(const StatusSample &sample);

signals:
    // A write failed (disk full, medium removed, file too large): the
    // recording has stopped, the rows written before stay in the file.
    void failed(const QString &reason);

public slots:
    void append(const dvs::StatusSample &sample);

private:
    void flush();
    bool writeOut(const QByteArray &bytes);
    void fail();

    QFile m_file;
    QString m_path;
    QString m_error;
    QByteArray m_buffer;
    QTimer m_flushTimer;
    QMetaObject::Connection m_connection;
    qint64 m_rows = 0;
    qint64 m_committed = 0; // bytes in the file that end on a whole row
};

} // namespace dvs
