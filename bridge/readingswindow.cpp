#include "bridge/readingswindow.h"

#include "device/readingtable.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>

namespace dvs {

// Written by hand: at the full rate a readings message is made 217 times a
// second, and QDateTime::toString formats each field through a printf, a
// large share of a message's cost (BENCHMARKS.md, the bridge's CPU).
QByteArray rfc3339Utc(qint64 msecsSinceEpoch)
{
    qint64 days = msecsSinceEpoch / 86400000, ms = msecsSinceEpoch % 86400000;
    if (ms < 0) {
        ms += 86400000;
        --days;
    }
    // The civil date of a day count (H. Hinnant's days_from_civil, inverted).
    const qint64 z = days + 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const qint64 day = doy - (153 * mp + 2) / 5 + 1;
    const qint64 month = mp < 10 ? mp + 3 : mp - 9;
    const qint64 year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    if (year < 0 || year > 9999)
        return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::UTC).toString(Qt::ISODateWithMs).toLatin1();
    char text[] = "0000-00-00T00:00:00.000Z";
    const auto put = [&text](int at, qint64 value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            text[at + i] = char('0' + value % 10);
    };
    put(0, year, 4);
    put(5, month, 2);
    put(8, day, 2);
    put(11, ms / 3600000, 2);
    put(14, ms / 60000 % 60, 2);
    put(17, ms / 1000 % 60, 2);
    put(20, ms % 1000, 3);
    return QByteArray(text, int(sizeof text) - 1);
}

void ReadingsWindow::add(const StatusSample &sample)
{
    if (m_frames == 0) {
        m_firstMs = sample.monotonicMs;
        m_min = m_max = sample.values;
    } else {
        for (int i = 0; i < kStatusFieldCount; ++i) {
            m_min[i] = std::min(m_min[i], sample.values[i]);
            m_max[i] = std::max(m_max[i], sample.values[i]);
        }
    }
    m_latest = sample;
    ++m_frames;
}

namespace {

// The keys as they stand in JSON, made once: "\"grating_temperature_C\":".
const std::array<QByteArray, kStatusFieldCount> &quotedKeys()
{
    static const std::array<QByteArray, kStatusFieldCount> keys = [] {
        std::array<QByteArray, kStatusFieldCount> k;
        for (int i = 0; i < kStatusFieldCount; ++i)
            k[size_t(i)] = '"' + QByteArray(kReadings[i].key) + "\":";
        return k;
    }();
    return keys;
}

} // namespace

// A reading is a whole number of hundredths or tenths divided by 100 or 10,
// and its shortest form is that decimal without trailing zeros: written by
// hand, without the general shortest-double search (half of a message's
// cost at the full rate). Any other double goes the general way.
void appendReading(QByteArray *out, double value)
{
    const double hundredths = std::round(value * 100.0);
    if (!(std::fabs(hundredths) < 1e15) || hundredths / 100.0 != value) {
        out->append(QByteArray::number(value, 'g', QLocale::FloatingPointShortest));
        return;
    }
    qint64 n = qint64(hundredths);
    char text[24];
    char *end = text + sizeof text, *p = end;
    const bool negative = n < 0;
    if (negative)
        n = -n;
    const int cents = int(n % 100);
    n /= 100;
    if (cents != 0) {
        if (cents % 10 != 0)
            *--p = char('0' + cents % 10);
        *--p = char('0' + cents / 10);
        *--p = '.';
    }
    do {
        *--p = char('0' + n % 10);
        n /= 10;
    } while (n > 0);
    if (negative)
        *--p = '-';
    out->append(p, int(end - p));
}

namespace {

void appendObject(QByteArray *out, const char *name, const StatusReadings &values)
{
    out->append(",\"").append(name).append("\":{");
    const auto &keys = quotedKeys();
    for (int i = 0; i < kStatusFieldCount; ++i) {
        if (i > 0)
            out->append(',');
        out->append(keys[size_t(i)]);
        appendReading(out, values[size_t(i)]);
    }
    out->append('}');
}

} // namespace

QByteArray ReadingsWindow::payload(qint64 sequence, bool withRange) const
{
    QByteArray out;
    out.reserve(withRange ? 2048 : 768);
    out.append("{\"time\":\"")
        .append(rfc3339Utc(m_latest.received.toMSecsSinceEpoch()))
        .append("\",\"sequence\":")
        .append(QByteArray::number(sequence))
        .append(",\"frames\":")
        .append(QByteArray::number(m_frames));
    appendObject(&out, "values", m_latest.values);
    if (withRange) {
        appendObject(&out, "min", m_min);
        appendObject(&out, "max", m_max);
    }
    out.append('}');
    return out;
}

} // namespace dvs
