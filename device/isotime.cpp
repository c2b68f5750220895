/*
 * Writes a time as ISO 8601 with milliseconds, either in UTC with a Z or as given with an explicit
 * offset.
 */
#include "device/isotime.h"

namespace dvs {

QString isoTime(const QDateTime &time, IsoZone zone)
{
    const QString format = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");
    if (zone == IsoZone::Utc)
        return time.toUTC().toString(format) + QLatin1Char('Z');
    const int offset = time.offsetFromUtc();
    // The sign is taken apart from the size of the offset: -19800 seconds gives 330 minutes,
    // written as -05:30.
    const int minutes = qAbs(offset) / 60;
    return time.toString(format) + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
        QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace dvs
