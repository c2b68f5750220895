/*
 * Records link traffic into a capture file. start() truncates the file, restarts the clock and
 * writes the header through flush(); each buffer handed to sltSent or sltReceived then becomes one
 * timed line in m_buffer. The buffer goes to disk when it reaches kFileFlushBytes or when the
 * single-shot timer runs out. A failed append or sync ends the capture through fail(). Because
 * isCapturing() only asks whether the file is open, every later slot call is then ignored.
 */
#include "record/capturewriter.h"

#include <QDateTime>

#include "device/filesync.h"

namespace dvs {

CaptureWriter::CaptureWriter(QObject *parent)
    : QObject(parent)
{
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(kFileFlushIntervalMs);
    connect(&m_flushTimer, &QTimer::timeout, this, &CaptureWriter::flush);
}

CaptureWriter::~CaptureWriter() { stop(); }

bool CaptureWriter::start(const QString &path, const QString &portName)
{
    // A capture still running is flushed and closed before the file name changes.
    stop();
    m_error.clear();
    m_records = 0;
    m_committed = 0;
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        m_error = m_file.errorString();
        return false;
    }
    m_clock.start();
    m_buffer = captureHeader(portName, QDateTime::currentDateTime());
    flush();
    // The header goes out at once, so a write error here has already closed the file through
    // fail(). The result is then false, with the reason in m_error.
    return isCapturing();
}

void CaptureWriter::stop()
{
    if (!isCapturing())
        return;
    flush();
    m_file.close();
}

void CaptureWriter::sltSent(const QByteArray &bytes) { add(CaptureDirection::ToModule, bytes); }

void CaptureWriter::sltReceived(const QByteArray &bytes) { add(CaptureDirection::FromModule, bytes); }

void CaptureWriter::add(CaptureDirection direction, const QByteArray &bytes)
{
    if (!isCapturing() || bytes.isEmpty())
        return;
    // Times count from start() in microseconds: 2,500,000 ns elapsed is recorded as 2500.
    m_buffer += captureLine({m_clock.nsecsElapsed() / 1000, direction, bytes});
    ++m_records;
    // The timer is armed only when idle, so the first line after a flush sets the deadline and
    // later lines do not push it back.
    if (m_buffer.size() >= kFileFlushBytes)
        flush();
    else if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

void CaptureWriter::flush()
{
    m_flushTimer.stop();
    if (!isCapturing() || m_buffer.isEmpty())
        return;
    // The whole buffer or nothing, so that what stays reads as a capture.
    if (!appendWhole(m_file, m_buffer, m_committed, &m_error)) {
        fail();
        return;
    }
    // Advanced only after the whole buffer is appended, so m_committed stays on a line boundary
    // for the next append.
    m_committed += m_buffer.size();
    m_buffer.clear();
    if (!syncToMedium(m_file, &m_error))
        fail();
}

void CaptureWriter::fail()
{
    m_buffer.clear();
    m_file.close();
    emit failed(m_error);
}

} // namespace dvs

#include "moc_capturewriter.cpp"
