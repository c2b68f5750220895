#include "bridge/readingswindow.h"

#include "device/readingtable.h"

#include <algorithm>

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

QJsonObject byKey(const StatusReadings &values)
{
    QJsonObject o;
    for (int i = 0; i < kStatusFieldCount; ++i)
        o.insert(QLatin1String(kReadings[i].key), values[i]);
    return o;
}

} // namespace

QJsonObject ReadingsWindow::toJson(qint64 sequence, bool withRange) const
{
    QJsonObject o {
        {QStringLiteral("time"), rfc3339(m_latest.received)},
        {QStringLiteral("sequence"), sequence},
        {QStringLiteral("frames"), m_frames},
        {QStringLiteral("values"), byKey(m_latest.values)},
    };
    if (withRange) {
        o.insert(QStringLiteral("min"), byKey(m_min));
        o.insert(QStringLiteral("max"), byKey(m_max));
    }
    return o;
}

} // namespace dvs
