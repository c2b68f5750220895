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
    return t - times.at(after - 1) <= times.at(after) - t ? after - 1 : after;
}

bool saveRecordingRows(const Recording &recording, int first, int last, const QString &path, QString *error)
{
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
        if (bytes.size() >= (1 << 20) || row == last) {
            written = file.write(bytes) == bytes.size();
            bytes.clear();
        }
    }
    if (written && !bytes.isEmpty())
        written = file.write(bytes) == bytes.size();
    if (!written || !file.commit()) {
        *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

} // namespace dvs
