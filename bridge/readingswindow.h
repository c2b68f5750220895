// The status frames of one readings message: the latest values, and each
// reading's minimum and maximum over the window, so that a spike of a single
// frame between two messages still shows in the next one.
#pragma once

#include "device/readingstream.h"

#include <QJsonObject>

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

    // {"time", "sequence", "frames", "values", and with withRange "min" and "max"},
    // each reading by its key.
    QJsonObject toJson(qint64 sequence, bool withRange) const;

private:
    int m_frames = 0;
    qint64 m_firstMs = 0;
    StatusSample m_latest;
    StatusReadings m_min {};
    StatusReadings m_max {};
};

// UTC, RFC 3339 with milliseconds: "2026-12-16T03:04:05.678Z".
QString rfc3339(const QDateTime &time);

} // namespace dvs
