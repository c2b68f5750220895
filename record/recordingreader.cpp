#include "record/recordingreader.h"

#include <QFileInfo>

#include <charconv>
#include <cmath>

#include "device/capture.h"
#include "device/protocol.h"
#include "device/readingscsv.h"
#include "device/readingtable.h"
#include "device/regularfile.h"
#include "record/csvrecorder.h"

namespace dvs {

namespace {

const QByteArray kByteOrderMark("\xEF\xBB\xBF");
// A capture's records read in one step: some 4 MB of its text.
const int kCaptureRecordsPerStep = 20000;

// Days since 1970-01-01 of a civil date (Howard Hinnant's algorithm): a
// QDateTime per row would cost more than the rest of the row together.
qint64 daysFromCivil(int y, int m, int d)
{
    // The year is counted from March, so February's leap day falls at the end of the year.
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = int(y - era * 400);
    // Day of that March-based year: for 1 January, (153 × 10 + 2) / 5 = 306.
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01: y = 1969, era = 4, yoe = 369, doe = 135080, and 4 × 146097 + 135080 − 719468
    // = 0.
    return era * 146097 + doe - 719468;
}

// Accepts exactly n ASCII digits, with no sign or spaces; *out is left untouched on failure.
bool digits(const char *p, int n, int *out)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return false;
        v = v * 10 + (p[i] - '0');
    }
    *out = v;
    return true;
}

// "2026-12-16T16:30:00.125+08:00" or "2026-12-16T08:30:00.125Z", as the CSV
// writer writes them.
bool parseIsoTime(const char *p, int n, qint64 *ms, int *offset)
{
    // Only the two lengths the writer produces are accepted: 24 characters end in Z, 29 carry
    // ±hh:mm.
    if (n != 24 && n != 29)
        return false;
    int y, mo, d, h, mi, s, z;
    if (!digits(p, 4, &y) || p[4] != '-' || !digits(p + 5, 2, &mo) || p[7] != '-' || !digits(p + 8, 2, &d) ||
        p[10] != 'T' || !digits(p + 11, 2, &h) || p[13] != ':' || !digits(p + 14, 2, &mi) || p[16] != ':' ||
        !digits(p + 17, 2, &s) || p[19] != '.' || !digits(p + 20, 3, &z))
        return false;
    // Each field is checked only against its own range; the day is checked up to 31 for every
    // month.
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60)
        return false;
    int off = 0;
    if (n == 24) {
        if (p[23] != 'Z')
            return false;
    } else {
        int oh, om;
        if ((p[23] != '+' && p[23] != '-') || !digits(p + 24, 2, &oh) || p[26] != ':' || !digits(p + 27, 2, &om) ||
            oh > 14 || om > 59)
            return false;
        // For +08:00, off = 28800 s. So "1970-01-01T08:00:00.125+08:00" gives local = 28800 and
        // *ms = 125.
        off = (oh * 60 + om) * 60 * (p[23] == '-' ? -1 : 1);
    }
    const qint64 local = ((daysFromCivil(y, mo, d) * 24 + h) * 60 + mi) * 60 + s;
    *ms = (local - off) * 1000 + z;
    *offset = off;
    return true;
}

QByteArray headerFields(const CsvStyle &style)
{
    // Built with an empty time caption and chopped of its line end, so it compares equal to a
    // header line cut at its first comma.
    QByteArray header = csvHeader(style, QString());
    header.chop(int(qstrlen(style.lineEnd)));
    return header; // from the first comma on: the time column's name may be any
}

} // namespace

RecordingReader::RecordingReader() = default;
RecordingReader::~RecordingReader() = default;

bool RecordingReader::open(const QString &path)
{
    m_path = path;
    m_error.clear();
    m_warning.clear();
    m_recording = Recording();
    m_carry.clear();
    m_line = 0;
    m_consumed = 0;
    m_capture = false;
    m_captureReader.reset();
    m_framer.clear();
    // Every open starts from nothing, so one reader can open file after file.
    if (!openRegularFile(&m_file, path, -1, &m_error))
        return false;
    const QFileInfo info(path);
    // The size read here bounds how much is read and, with the modification time, is the baseline
    // for fileChanged().
    m_openedSize = m_file.size();
    m_openedModified = info.lastModified();
    if (m_openedSize == 0) {
        fail(tr("文件是空的，没有任何记录"));
        return false;
    }
    if (m_openedSize > kMaxBytes) {
        fail(tr("文件有 %1 MB，超过了能打开的 %2 MB（约 3.5 小时的满速记录）")
                 .arg(m_openedSize >> 20)
                 .arg(kMaxBytes >> 20));
        return false;
    }
    const QByteArray first = m_file.peek(64);
    // peek() does not consume, so the CSV path still reads the file from its first byte.
    if (first.startsWith(captureMagicLine().trimmed())) {
        m_capture = true;
        // The wall-clock start from the header's lines.
        for (int i = 0; i < 8 && !m_file.atEnd(); ++i) {
            const QByteArray line = m_file.readLine(256).trimmed();
            if (!line.startsWith("# start "))
                continue;
            const QByteArray time = line.mid(8);
            if (!parseIsoTime(time.constData(), time.size(), &m_captureStartMs, &m_captureOffset)) {
                const QDateTime start = QDateTime::fromString(QString::fromLatin1(time), Qt::ISODateWithMs);
                if (!start.isValid()) {
                    fail(tr("第 %1 行：抓包文件的开始时间无法读取").arg(i + 1));
                    return false;
                }
                m_captureStartMs = start.toMSecsSinceEpoch();
                m_captureOffset = start.offsetFromUtc();
            }
        }
        // CaptureReader opens the path on its own, so this reader's handle is closed first.
        m_file.close();
        m_captureReader = std::make_unique<CaptureReader>();
        if (!m_captureReader->open(path)) {
            fail(tr("抓包文件无法读取：%1").arg(m_captureReader->error()));
            return false;
        }
        return true;
    }
    // Rows of an hour at line rate are about 180 bytes each.
    m_recording.reserve(int(qMin<qint64>(m_openedSize / 160 + 16, kMaxRows)));
    return true;
}

double RecordingReader::progress() const
{
    // Before open() or after a capture has finished or failed, progress reads as complete.
    if (m_openedSize <= 0 || (m_capture && !m_captureReader))
        return 1.0;
    const qint64 at = m_capture && m_captureReader ? m_captureReader->position() : m_consumed;
    return qBound(0.0, double(at) / double(m_openedSize), 1.0);
}

RecordingReader::State RecordingReader::readAll()
{
    State state = State::Reading;
    while (state == State::Reading)
        state = step();
    return state;
}

RecordingReader::State RecordingReader::step()
{
    // Once failed, every later step returns Failed without touching the file.
    if (!m_error.isEmpty())
        return State::Failed;
    return m_capture ? stepCapture() : stepCsv();
}

RecordingReader::State RecordingReader::fail(const QString &what)
{
    m_error = what;
    m_file.close();
    m_captureReader.reset();
    // A failure discards the rows read so far, so recording() is never half a file.
    m_recording = Recording();
    return State::Failed;
}

bool RecordingReader::fileChanged() const
{
    const QFileInfo info(m_path);
    return !info.exists() || info.size() != m_openedSize || info.lastModified() != m_openedModified;
}

RecordingReader::State RecordingReader::finish()
{
    if (m_recording.isEmpty())
        return fail(m_capture ? tr("抓包文件中没有状态帧") : tr("第 %1 行之后没有任何数据行").arg(qMax(m_line, 1)));
    if (fileChanged()) {
        const QFileInfo info(m_path);
        // Shrinking or vanishing fails. Any other change keeps the rows read up to the opened size
        // and sets a warning.
        if (!info.exists() || info.size() < m_openedSize)
            return fail(tr("文件在读取时变短或被替换了（读到第 %1 行时）").arg(m_line));
        m_warning = tr("文件在读取时仍在增长：只读取了打开时已有的 %1 行").arg(m_recording.size());
    }
    m_file.close();
    m_captureReader.reset();
    return State::Done;
}

RecordingReader::State RecordingReader::stepCsv()
{
    // Reading never goes past the size at open, so bytes appended later are ignored.
    const qint64 want = qMin(kChunkBytes, m_openedSize - m_consumed);
    QByteArray chunk = m_file.read(want);
    // A short read is either a device error or a file cut down since it was opened.
    if (chunk.size() != want) {
        if (m_file.error() != QFileDevice::NoError)
            return fail(tr("第 %1 行之后无法读取：%2").arg(m_line).arg(m_file.errorString()));
        return fail(tr("文件在读取时变短或被替换了（读到第 %1 行时）").arg(m_line));
    }
    m_consumed += want;
    // The mark is stripped only from the very first bytes of the file.
    if (m_line == 0 && m_carry.isEmpty() && chunk.startsWith(kByteOrderMark))
        chunk.remove(0, kByteOrderMark.size());
    int start = 0;
    const char *data = chunk.constData();
    for (;;) {
        const char *end = static_cast<const char *>(memchr(data + start, '\n', size_t(chunk.size() - start)));
        if (!end)
            break;
        const int stop = int(end - data);
        QByteArray line;
        if (!m_carry.isEmpty()) {
            // A line cut by the previous chunk boundary is joined here. fromRawData borrows the
            // chunk, which outlives the line.
            line = m_carry + QByteArray::fromRawData(data + start, stop - start);
            m_carry.clear();
        } else {
            line = QByteArray::fromRawData(data + start, stop - start);
        }
        start = stop + 1;
        ++m_line;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.size() > kMaxLineBytes)
            return fail(tr("第 %1 行长达 %2 字节：不是本面板的记录").arg(m_line).arg(line.size()));
        if (m_line == 1 ? !readHeader(line) : !readRow(line))
            return State::Failed;
    }
    // The unterminated tail is copied, not borrowed, because the chunk is released when this step
    // returns.
    m_carry += QByteArray(data + start, chunk.size() - start);
    if (m_carry.size() > kMaxLineBytes)
        return fail(tr("第 %1 行长达 %2 字节：不是本面板的记录").arg(m_line + 1).arg(m_carry.size()));
    if (m_consumed < m_openedSize)
        return State::Reading;
    // No line end anywhere in the file: not even a header was complete.
    if (m_line == 0)
        return fail(tr("第 1 行没有结束：不是本面板的记录"));
    // An unterminated last line is dropped with a warning, not refused.
    if (!m_carry.isEmpty()) {
        m_warning = tr("第 %1 行不完整（记录在写这一行时中断了）：已读取它之前的 %2 行")
                        .arg(m_line + 1)
                        .arg(m_recording.size());
        m_carry.clear();
    }
    // finish() may set its own warning, so the cut-line warning is saved and put in front of it.
    const QString cut = m_warning;
    const State state = finish();
    if (state == State::Done && !cut.isEmpty() && m_warning != cut)
        m_warning = cut + QLatin1Char('\n') + m_warning;
    return state;
}

bool RecordingReader::readHeader(const QByteArray &line)
{
    const int comma = line.indexOf(',');
    // Only the text from the first comma is compared, so the time column's caption can be
    // anything.
    const QByteArray fields = comma < 0 ? QByteArray() : line.mid(comma);
    // The captions are in the language of the window that recorded: this
    // one's, or the panel's own Chinese whatever the language now.
    QByteArray source;
    for (const ReadingInfo &info : kReadings)
        source += ',' + csvField(QString::fromUtf8(info.caption) + '(' + QString::fromUtf8(info.unit) + ')');
    // Three headers are accepted: captions with units, keys, or the source-language captions built
    // just above.
    if (fields == headerFields(CsvStyle {CsvStyle::Captions, IsoZone::Offset, "\r\n"}) ||
        fields == headerFields(CsvStyle {CsvStyle::Keys, IsoZone::Utc, "\n"}) || fields == source)
        return true;
    // Ours but of another version: some of our column names in it.
    bool known = false;
    // A header with some of our names is reported as another version, and one with none as not
    // ours.
    for (const ReadingInfo &info : kReadings)
        known = known || line.contains(info.key) || line.contains(csvField(readingCaption(info)));
    if (known)
        fail(tr("第 1 行：表头来自另一个版本（列与本版本的 %1 个读数不一致）").arg(kStatusFieldCount));
    else
        fail(tr("第 1 行：不是本面板或 dvs-ctl 写的记录，也不是抓包文件"));
    return false;
}

bool RecordingReader::readRow(const QByteArray &line)
{
    // A blank line is still counted by m_line, so later messages name the right line.
    if (line.isEmpty())
        return true; // a blank line ends nothing and holds nothing
    const char *p = line.constData();
    const char *const end = p + line.size();
    const char *comma = static_cast<const char *>(memchr(p, ',', size_t(end - p)));
    qint64 t = 0;
    int offset = 0;
    if (!comma || !parseIsoTime(p, int(comma - p), &t, &offset)) {
        fail(tr("第 %1 行：时间“%2”无法读取")
                 .arg(m_line)
                 .arg(QString::fromUtf8(line.left(int(comma ? comma - p : qMin(40, line.size()))))));
        return false;
    }
    // Times must not decrease, because Recording's searches rely on sorted times.
    if (!m_recording.isEmpty() && t < m_recording.times.constLast()) {
        fail(tr("第 %1 行：时间早于上一行").arg(m_line));
        return false;
    }
    float row[kStatusFieldCount];
    int field = 0;
    p = comma + 1;
    for (;;) {
        const char *stop = static_cast<const char *>(memchr(p, ',', size_t(end - p)));
        if (!stop)
            stop = end;
        // The count is checked before parsing, so a twentieth value fails as too many fields, not
        // as a bad number.
        if (field == kStatusFieldCount) {
            fail(tr("第 %1 行：字段多于 %2 个").arg(m_line).arg(kStatusFieldCount + 1));
            return false;
        }
        double value = 0;
        const auto result = std::from_chars(p, stop, value);
        // The whole field must be one finite number: an empty field, trailing text, inf or nan all
        // fail. The reported column is field + 2 because column 1 holds the time.
        if (p == stop || result.ec != std::errc() || result.ptr != stop || !std::isfinite(value)) {
            fail(tr("第 %1 行第 %2 列：“%3”不是数字")
                     .arg(m_line)
                     .arg(field + 2)
                     .arg(QString::fromUtf8(QByteArray(p, int(qMin<qint64>(stop - p, 40))))));
            return false;
        }
        row[field++] = float(value);
        if (stop == end)
            break;
        p = stop + 1;
    }
    if (field < kStatusFieldCount) {
        fail(tr("第 %1 行：只有 %2 个字段，应有 %3 个").arg(m_line).arg(field + 1).arg(kStatusFieldCount + 1));
        return false;
    }
    if (m_recording.size() >= kMaxRows) {
        fail(tr("第 %1 行：记录超过 %2 行（约 3.8 小时的满速记录），无法一次打开").arg(m_line).arg(kMaxRows));
        return false;
    }
    m_recording.append(t, offset, row);
    return true;
}

RecordingReader::State RecordingReader::stepCapture()
{
    CaptureRecord record;
    // At most kCaptureRecordsPerStep records per call. The framer keeps any partial frame across
    // records and steps.
    for (int i = 0; i < kCaptureRecordsPerStep; ++i) {
        if (!m_captureReader->next(&record)) {
            if (!m_captureReader->error().isEmpty())
                return fail(tr("抓包文件无法读取：%1").arg(m_captureReader->error()));
            return finish();
        }
        if (record.direction != CaptureDirection::FromModule)
            continue;
        m_framer.append(record.bytes);
        QByteArray frame;
        StatusReadings readings;
        while (m_framer.next(&frame)) {
            // Frames that are not decodable status responses are skipped, not refused.
            if (responseType(frame) != kStatusQuery || !holdsLayout(frame) || !decodeStatus(frame, &readings))
                continue;
            if (m_recording.size() >= kMaxRows)
                return fail(tr("抓包文件的状态帧超过 %1 个（约 3.8 小时的满速记录），无法一次打开").arg(kMaxRows));
            float row[kStatusFieldCount];
            for (int f = 0; f < kStatusFieldCount; ++f)
                row[f] = float(readings[size_t(f)]);
            // Microseconds are truncated to milliseconds: a record at 2,500,999 µs is placed 2500
            // ms after the header's start.
            m_recording.append(m_captureStartMs + record.micros / 1000, m_captureOffset, row);
        }
    }
    return State::Reading;
}

} // namespace dvs
