#include "bridge/readingswindow.h"

#include "device/readingtable.h"

#include <QLocale>

#include <algorithm>
#include <array>

namespace dvs {

QString rfc3339(const QDateTime &time) { return time.toUTC().toString(Qt::ISODateWithMs); }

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

void appendObject(QByteArray *out, const char *name, const StatusReadings &values)
{
    out->append(",\"").append(name).append("\":{");
    const auto &keys = quotedKeys();
    for (int i = 0; i < kStatusFieldCount; ++i) {
        if (i > 0)
            out->append(',');
        out->append(keys[size_t(i)]).append(QByteArray::number(values[size_t(i)], 'g', QLocale::FloatingPointShortest));
    }
    out->append('}');
}

} // namespace

QByteArray ReadingsWindow::payload(qint64 sequence, bool withRange) const
{
    QByteArray out;
    out.reserve(withRange ? 2048 : 768);
    out.append("{\"time\":\"")
        .append(rfc3339(m_latest.received).toLatin1())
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
