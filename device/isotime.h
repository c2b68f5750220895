// The one way the project writes a time for files and machines: ISO 8601 to
// the millisecond, as the recorder's rows, dvs-ctl's JSON and CSV carry it.
#pragma once

#include <QDateTime>
#include <QString>

namespace dvs {

enum class IsoZone {
    Utc,   // the time in UTC: "2026-12-16T08:30:00.125Z"
    Offset // the time as given, with its offset from UTC: "2026-12-16T16:30:00.125+08:00"
};

// At an offset of zero, IsoZone::Offset writes "+00:00" (where Qt would
// write "Z"), so that every row of a file has one shape.
QString isoTime(const QDateTime &time, IsoZone zone);

} // namespace dvs
