#include "record/csvrecorder.h"

#include <QCoreApplication>

#include <cerrno>

#include "device/readingscsv.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <io.h>
#endif

namespace dvs {

namespace {

// A row waits at most this long in memory: a crash or a power cut loses no
// more than the last second of the recording.
const int kFlushIntervalMs = 1000;
// Beyond this much the buffer goes out at once, whatever the timer says.
const int kFlushBytes = 64 * 1024;

const char kByteOrderMark[] = "\xEF\xBB\xBF";

// RFC 4180 as a spreadsheet on a Chinese Windows opens it: captions with
// units, the local time of reception, CRLF.
const CsvStyle kStyle {CsvStyle::Captions, IsoZone::Offset, "\r\n"};

// Pushes what the OS holds for the file to the medium, so that a power cut
// loses no more than the buffer did. A file that cannot be synced (a pipe to
// another program, a device) has its rows with the reader already. On
// failure, *error says why.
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

} // namespace

CsvRecorder::CsvRecorder(QObject *parent)
    : QObject(parent)
{
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(kFlushIntervalMs);
    connect(&m_flushTimer, &QTimer::timeout, this, &CsvRecorder::flush);
}

CsvRecorder::~CsvRecorder() { stop(); }

QByteArray CsvRecorder::headerRow()
{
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
    if (!writeOut(QByteArray(kByteOrderMark) + headerRow())) {
        m_file.close();
        return false;
    }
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
    if (m_buffer.size() >= kFlushBytes)
        flush();
    else if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

void CsvRecorder::flush()
{
    m_flushTimer.stop();
    if (!isRecording() || m_buffer.isEmpty())
        return;
    const QByteArray bytes = m_buffer;
    m_buffer.clear();
    if (!writeOut(bytes) || !syncToMedium(m_file, &m_error))
        fail();
}

// The whole of bytes or nothing: a write that stops short is cut back to the
// last whole row, where the file system lets it.
bool CsvRecorder::writeOut(const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        // A short count carries no reason; the next write returns the error.
        const qint64 written = m_file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) {
            m_error = m_file.errorString();
            if (done > 0)
                m_file.resize(m_committed);
            return false;
        }
        done += written;
    }
    m_committed += done;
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
