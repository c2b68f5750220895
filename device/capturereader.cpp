/*
 * Reads a capture file a line at a time. open() checks the first line against the capture format,
 * and each next() parses lines until one yields a record, skipping lines the parser marks Skip.
 * Any failure closes the file and stores its reason, so later calls to next() return false at
 * once.
 */
#include "device/capturereader.h"

#include "device/regularfile.h"

namespace dvs {

bool CaptureReader::open(const QString &path)
{
    m_line = 0;
    m_lastMicros = 0;
    m_error.clear();
    if (!openRegularFile(&m_file, path, -1, &m_error))
        return false;
    m_line = 1;
    // Only a short prefix is read, so a file that is not a capture is turned away without reading
    // it whole.
    QByteArray first = m_file.readLine(64);
    if (first.endsWith('\n'))
        first.chop(1);
    if (!isCaptureMagicLine(first)) {
        m_error = notACapture();
        m_file.close();
        return false;
    }
    return true;
}

bool CaptureReader::next(CaptureRecord *record)
{
    while (m_file.isOpen() && !m_file.atEnd()) {
        QByteArray line = m_file.readLine(kMaxLineBytes + 1);
        ++m_line;
        const auto fail = [&](const QString &what) {
            m_error = QStringLiteral("line %1: %2").arg(m_line).arg(what);
            m_file.close();
            return false;
        };
        // A line that lacks its newline but is not the file's last was cut off by the read limit.
        // It is refused rather than parsed in pieces.
        if (line.endsWith('\n'))
            line.chop(1);
        else if (!m_file.atEnd())
            return fail(QStringLiteral("longer than %1 bytes").arg(kMaxLineBytes));
        QString what;
        switch (parseCaptureLine(line, m_lastMicros, record, &what)) {
        case CaptureLine::Skip:
            continue;
        case CaptureLine::Bad:
            return fail(what);
        case CaptureLine::Record:
            // This time is what parseCaptureLine receives as the previous record's time for the
            // next line.
            m_lastMicros = record->micros;
            return true;
        }
    }
    // Only a read error sets a message here; a clean end of file leaves error() as it was cleared
    // by open().
    if (m_file.isOpen() && m_file.error() != QFileDevice::NoError)
        m_error = m_file.errorString();
    m_file.close();
    return false;
}

} // namespace dvs
