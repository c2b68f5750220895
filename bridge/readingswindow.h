// The status frames of one readings message: the latest values, and each
// reading's minimum and maximum over the window, so that a spike of a single
// frame between two messages still shows in the next one.
#pragma once

#include "device/readingstream.h"

#include <QByteArray>

namespace dvs {

class ReadingsWindow
{
public:
    void add(const StatusSample &sample);
    void clear() { m_frames = 0; }
    bool isEmpty() const { return m_frames == 0; }
    int frames() const { return m_frames; }
    qint64 firstMs() const { return m_firstMs; } // the first frame's steady clock
    const StatusSample &latest() const { return m_latest; }

    // The readings message, JSON: {"time", "sequence", "frames", "values",
    // and with withRange "min" and "max"}, each reading by its key. Written
    // directly (at full rate it is made 217 times a second), numbers in
    // their shortest form that reads back to the same double.
    QByteArray payload(qint64 sequence, bool withRange) const;

private:
    int m_frames = 0;
    qint64 m_firstMs = 0;
    StatusSample m_latest;
    StatusReadings m_min {};
    StatusReadings m_max {};
};

// A time in milliseconds since 1970 UTC as isoTime writes it in UTC
// ("2026-12-16T03:04:05.678Z"), as bytes and fast: the readings message
// carries one per frame at the full rate.
QByteArray rfc3339Utc(qint64 msecsSinceEpoch);
// A reading as the readings message writes it: its shortest form that reads
// back to the same double ("25.3", "-0.05", "100").
void appendReading(QByteArray *out, double value);

} // namespace dvs
