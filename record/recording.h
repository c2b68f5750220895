// A recording read back: its rows as columns (the times, each row's offset
// from UTC as written, and one column of floats per reading), about 88 bytes
// a row, so that an hour at line rate (781,200 rows) takes some 70 MB.
#pragma once

#include <QString>
#include <QVector>

#include <array>

#include "device/protocol.h"
#include "device/readingstream.h"

namespace dvs {

// A reading's minimum, maximum and mean over a span of rows.
struct SpanStats {
    float low = 0;
    float high = 0;
    double mean = 0;
};

struct Recording {
    QVector<qint64> times;      // ms since the epoch, never decreasing
    QVector<qint32> utcOffsets; // seconds, as each row was written
    std::array<QVector<float>, kStatusFieldCount> values;

    int size() const { return times.size(); }
    bool isEmpty() const { return times.isEmpty(); }
    void reserve(int rows);
    void append(qint64 t, int utcOffset, const float *row);
    // A row as the recorder was handed it: its time at its own offset.
    StatusSample sample(int row) const;
    // The first row at or after t (size() when none).
    int lowerBound(qint64 t) const;
    // The row nearest to t.
    int nearest(qint64 t) const;

    // Over every row of first..last (inclusive): from the rows at the ends of
    // the span and the summaries of the whole blocks between, so that a
    // cursor dragged over an hour at line rate reads the span at every move.
    // The summaries are made by summarise(), after the last append.
    static constexpr int kBlockRows = 1024;
    void summarise();
    SpanStats stats(StatusField field, int first, int last) const;

private:
    struct Block {
        float low, high;
        double sum;
    };
    std::array<QVector<Block>, kStatusFieldCount> m_blocks;
};

// Rows first..last (inclusive) as a file of the recorder's own format (the
// byte-order mark, its header, its rows and line ends), written whole or not
// at all. False with *error saying why.
bool saveRecordingRows(const Recording &recording, int first, int last, const QString &path, QString *error);

} // namespace dvs
