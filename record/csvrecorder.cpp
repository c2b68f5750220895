/*
 * Writes status samples as CSV rows. start() truncates the file and writes the byte-order mark and
 * header directly. It then connects the stream's statusReceived to append(), which buffers rows.
 * flush() sends the buffer to the file when it reaches kFileFlushBytes or when the single-shot
 * timer fires. All file writes go through writeOut(), which advances m_committed past each
 * successful append. A write or sync error disconnects the stream, closes the file and emits
 * failed.
 */
#include "record/csvrecorder.h"

#include <QCoreApplication>

#include "device/filesync.h"
#include "device/readingscsv.h"

namespace dvs {

namespace {

const char kByteOrderMark[] = "\xEF\xBB\xBF";

// RFC 4180 as a spreadsheet on a Chinese Windows opens it: captions with
// units, the local time of reception, CRLF.
const CsvStyle kStyle {CsvStyle::Captions, IsoZone::Offset, "\r\n"};

} // namespace

CsvRecorder::CsvRecorder(QObject *parent)
    : QObject(parent)
{
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(kFileFlushIntervalMs);
    connect(&m_flushTimer, &QTimer::timeout, this, &CsvRecorder::flush);
}

CsvRecorder::~CsvRecorder() { stop(); }

QByteArray CsvRecorder::headerRow()
{
    // The time column's caption is translated under the "dvs::CsvRecorder" context, so its
    // language follows the running translation.
    return csvHeader(kStyle, QCoreApplication::translate("dvs::CsvRecorder", "时间"));
}

QByteArray CsvRecorder::row(const StatusSample &sample) { return csvRow(kStyle, sample); }

bool CsvRecorder::start(const QString &path, const ReadingStream *stream)
{
    stop();
    m_path = path;
    m_error.clear();
    m_rows = 0;
    m_committed = 0;
    m_file.setFileName(path);
    // Unbuffered: every write reaches the OS, and its error comes back at once.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        m_error = m_file.errorString();
        return false;
    }
    // The header bypasses the buffer. A failure here returns false with m_error set and emits no
    // failed signal.
    if (!writeOut(QByteArray(kByteOrderMark) + headerRow())) {
        m_file.close();
        return false;
    }
    // The connection is kept so that stop() and fail() cut only this one, leaving the stream's
    // other receivers connected.
    m_connection = connect(stream, &ReadingStream::statusReceived, this, &CsvRecorder::append);
    return true;
}

void CsvRecorder::stop()
{
    if (!isRecording())
        return;
    disconnect(m_connection);
    flush();
    m_file.close();
}

void CsvRecorder::append(const StatusSample &sample)
{
    if (!isRecording())
        return;
    m_buffer += row(sample);
    ++m_rows;
    if (m_buffer.size() >= kFileFlushBytes)
        flush();
    else if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

void CsvRecorder::flush()
{
    m_flushTimer.stop();
    if (!isRecording() || m_buffer.isEmpty())
        return;
    // The buffer is taken and emptied before the write, so it is empty afterwards whether the
    // write succeeds or fails.
    const QByteArray bytes = m_buffer;
    m_buffer.clear();
    if (!writeOut(bytes) || !syncToMedium(m_file, &m_error))
        fail();
}

bool CsvRecorder::writeOut(const QByteArray &bytes)
{
    if (!appendWhole(m_file, bytes, m_committed, &m_error))
        return false;
    // Only bytes appended whole are counted, so m_committed always ends on a row boundary.
    m_committed += bytes.size();
    return true;
}

void CsvRecorder::fail()
{
    disconnect(m_connection);
    m_buffer.clear();
    m_file.close();
    emit failed(m_error);
}

} // namespace dvs

#include "moc_csvrecorder.cpp"
