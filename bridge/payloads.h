// The JSON of the bridge's retained topics and of its answers to commands.
#pragma once

#include "bridge/modulelink.h"
#include "device/readingstream.h"

#include <QByteArray>
#include <QJsonObject>

namespace dvs {

// meta: the reading table (key, Chinese and English caption, unit,
// decimals), each device's set-point maximum, the bridge's version and how
// it reads and publishes.
QByteArray metaPayload(const QString &version, int rateMs, int intervalMs, bool commands);
// setpoints: {"time", "laser", "probe", "pulse", "raman"} in mA.
QByteArray setPointsPayload(const ParameterSample &sample);
QJsonObject setPointsObject(const ParameterSample &sample);
// An answer on the requester's response topic: {"result": "applied" |
// "refused" | "failed", "command", "reason", and what was read back}.
QByteArray replyPayload(
    const QString &result, const QString &command, const QString &reason, const CommandResult *details = nullptr);

QByteArray compact(const QJsonObject &o);

} // namespace dvs
