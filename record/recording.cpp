/*
 * Stores a read-back recording as parallel columns: times, UTC offsets and one float vector per
 * reading, all indexed by row. Rows are appended in time order, and lowerBound() and nearest()
 * binary-search the times. summarise() must run after the last append: it folds each full block of
 * kBlockRows rows into a min/max/sum. stats() then combines those block summaries with the loose
 * rows at both ends of a span. saveRecordingRows() writes a span back in the recorder's CSV format
 * through a QSaveFile.
 */
#include "record/recording.h"

#include <QDateTime>
#include <QSaveFile>

#include <algorithm>

#include "record/csvrecorder.h"

namespace dvs {

void Recording::reserve(int rows)
{
    times.reserve(rows);
    utcOffsets.reserve(rows);
    for (QVector<float> &column : values)
        column.reserve(rows);
}

// row must point to kStatusFieldCount floats. t must not be earlier than the last time, or the
// binary searches break.
void Recording::append(qint64 t, int utcOffset, const float *row)
{
    times.append(t);
    utcOffsets.append(utcOffset);
    for (int i = 0; i < kStatusFieldCount; ++i)
        values[size_t(i)].append(row[i]);
}

StatusSample Recording::sample(int row) const
{
    StatusSample sample;
    for (int i = 0; i < kStatusFieldCount; ++i)
        sample.values[size_t(i)] = double(values[size_t(i)].at(row));
    sample.received = QDateTime::fromMSecsSinceEpoch(times.at(row), Qt::OffsetFromUTC, utcOffsets.at(row));
    return sample;
}

int Recording::lowerBound(qint64 t) const
{
    // Binary search, valid only because times never decrease.
    return int(std::lower_bound(times.begin(), times.end(), t) - times.begin());
}

int Recording::nearest(qint64 t) const
{
    if (isEmpty())
        return -1;
    const int after = lowerBound(t);
    if (after == 0)
        return 0;
    if (after == size())
        return size() - 1;
    // A tie goes to the earlier row: with times 100 and 200 and t = 150, both gaps are 50 and the
    // row at 100 wins.
    return t - times.at(after - 1) <= times.at(after) - t ? after - 1 : after;
}

void Recording::summarise()
{
    // The trailing partial block gets no summary; stats() reads those rows one by one.
    const int whole = size() / kBlockRows;
    for (int f = 0; f < kStatusFieldCount; ++f) {
        QVector<Block> &blocks = m_blocks[size_t(f)];
        blocks.resize(whole);
        const float *v = values[size_t(f)].constData();
        for (int b = 0; b < whole; ++b) {
            Block block {v[b * kBlockRows], v[b * kBlockRows], 0.0};
            for (int i = b * kBlockRows; i < (b + 1) * kBlockRows; ++i) {
                block.low = std::min(block.low, v[i]);
                block.high = std::max(block.high, v[i]);
                block.sum += double(v[i]);
            }
            blocks[b] = block;
        }
    }
}

SpanStats Recording::stats(StatusField field, int first, int last) const
{
    const float *v = values[size_t(field)].constData();
    const QVector<Block> &blocks = m_blocks[size_t(field)];
    SpanStats out {v[first], v[first], 0.0};
    double sum = 0;
    const auto addRows = [&](int from, int to) { // [from, to)
        for (int i = from; i < to; ++i) {
            out.low = std::min(out.low, v[i]);
            out.high = std::max(out.high, v[i]);
            sum += double(v[i]);
        }
    };
    // firstBlock rounds first up to a block start, and endBlock counts the blocks ending at or
    // before last. With 1024-row blocks, first = 1000 and last = 3100, rows 1000..1023 are read
    // directly, then blocks 1 and 2 (rows 1024..3071), then rows 3072..3100 directly. Capping
    // endBlock by blocks.size() reads rows appended after summarise() directly.
    const int firstBlock = (first + kBlockRows - 1) / kBlockRows;
    const int endBlock = std::min<int>((last + 1) / kBlockRows, blocks.size());
    if (firstBlock >= endBlock) {
        addRows(first, last + 1);
    } else {
        addRows(first, firstBlock * kBlockRows);
        for (int b = firstBlock; b < endBlock; ++b) {
            out.low = std::min(out.low, blocks.at(b).low);
            out.high = std::max(out.high, blocks.at(b).high);
            sum += blocks.at(b).sum;
        }
        addRows(endBlock * kBlockRows, last + 1);
    }
    // The divisor is the row count of the inclusive span; first must not exceed last.
    out.mean = sum / (last - first + 1);
    return out;
}

bool saveRecordingRows(const Recording &recording, int first, int last, const QString &path, QString *error)
{
    // Clamped to existing rows. If the span is then empty, the loop does not run and the file
    // holds only the mark and header, written below.
    first = qMax(first, 0);
    last = qMin(last, recording.size() - 1);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    QByteArray bytes = QByteArray("\xEF\xBB\xBF") + CsvRecorder::headerRow();
    bool written = true;
    for (int row = first; row <= last && written; ++row) {
        bytes += CsvRecorder::row(recording.sample(row));
        // Written in pieces of about 1 MiB, so a long span never holds the whole file in memory.
        if (bytes.size() >= (1 << 20) || row == last) {
            written = file.write(bytes) == bytes.size();
            bytes.clear();
        }
    }
    if (written && !bytes.isEmpty())
        written = file.write(bytes) == bytes.size();
    // QSaveFile replaces the target only on a successful commit; on any failure the temporary file
    // is discarded.
    if (!written || !file.commit()) {
        *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

} // namespace dvs
