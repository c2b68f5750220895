#include "bridge/payloads.h"

#include "bridge/readingswindow.h"
#include "device/devicenames.h"
#include "device/isotime.h"
#include "device/readingtable.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace dvs {

QByteArray compact(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

QByteArray metaPayload(const QString &version, int rateMs, int intervalMs, bool commands)
{
    QJsonArray readings;
    for (const ReadingInfo &info : kReadings) {
        readings.append(QJsonObject {
            {QStringLiteral("key"), QLatin1String(info.key)},
            {QStringLiteral("caption"), QString::fromUtf8(info.caption)},
            {QStringLiteral("englishCaption"), QLatin1String(info.englishCaption)},
            {QStringLiteral("unit"), QString::fromUtf8(info.unit)},
            {QStringLiteral("decimals"), info.decimals},
        });
    }
    QJsonObject maxima;
    for (int d = 0; d < kDeviceCount; ++d)
        maxima.insert(deviceName(Device(d)), setPointMaximum(Device(d)));
    return compact({
        {QStringLiteral("version"), version},
        {QStringLiteral("readings"), readings},
        {QStringLiteral("setPointMaxima"), maxima},
        {QStringLiteral("rate"), rateMs == 0 ? QJsonValue(QStringLiteral("full")) : QJsonValue(rateMs / 1000.0)},
        {QStringLiteral("interval"),
            intervalMs == 0 ? QJsonValue(QStringLiteral("listen")) : QJsonValue(intervalMs / 1000.0)},
        {QStringLiteral("commands"), commands},
    });
}

QJsonObject setPointsObject(const ParameterSample &sample)
{
    QJsonObject o {{QStringLiteral("time"), isoTime(sample.received, IsoZone::Utc)}};
    for (int d = 0; d < kDeviceCount; ++d)
        o.insert(deviceName(Device(d)), sample.setPoints[d]);
    return o;
}

QByteArray setPointsPayload(const ParameterSample &sample) { return compact(setPointsObject(sample)); }

QByteArray replyPayload(
    const QString &result, const QString &command, const QString &reason, const CommandResult *details)
{
    QJsonObject o {{QStringLiteral("result"), result}, {QStringLiteral("command"), command}};
    if (!reason.isEmpty())
        o.insert(QStringLiteral("reason"), reason);
    if (details && details->hasSetPoints)
        o.insert(QStringLiteral("setpoints"), setPointsObject(details->setPoints));
    if (details && details->hasStatus) {
        ReadingsWindow w;
        w.add(details->status);
        const QJsonObject s = QJsonDocument::fromJson(w.payload(0, false)).object();
        o.insert(QStringLiteral("status"),
            QJsonObject {{QStringLiteral("time"), s.value(QLatin1String("time"))},
                {QStringLiteral("values"), s.value(QLatin1String("values"))}});
    }
    return compact(o);
}

} // namespace dvs
