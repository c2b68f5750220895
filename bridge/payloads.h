// The JSON of the bridge's retained topics and of its answers to commands.
#pragma once

#include "bridge/modulelink.h"
#include "device/readingstream.h"
#include "presets/presetrunner.h"

#include <QByteArray>
#include <QJsonObject>
#include <QStringList>

namespace dvs {

// meta: the reading table (key, Chinese and English caption, unit,
// decimals), each device's set-point maximum, the bridge's version and how
// it reads and publishes, and the names of the presets that cmd/apply finds.
QByteArray metaPayload(const QString &version, int rateMs, int intervalMs, bool commands, const QStringList &presets);
// setpoints: {"time", "laser", "probe", "pulse", "raman"} in mA.
QByteArray setPointsPayload(const ParameterSample &sample);
QJsonObject setPointsObject(const ParameterSample &sample);
// An answer on the requester's response topic: {"result": "applied" |
// "refused" | "failed", "command", "reason", and what was read back}.
QByteArray replyPayload(
    const QString &result, const QString &command, const QString &reason, const CommandResult *details = nullptr);

// cmd/apply's answers while its preset runs: {"result": "progress",
// "command", "step" (from 1), "steps", "action" (the step in words), and
// where the step stands: "mA" read back and "target" for a set-point, "on"
// for a pump, "elapsed" seconds (and a wait's reading's "value") for a wait}.
// A step's start has no state yet (`progress` null).
QByteArray presetProgressPayload(
    const QString &command, const QString &action, int step, int steps, const PresetProgress *progress = nullptr);
// How its preset ended: {"result", "command", "reason", "outcome", "steps",
// "stepsDone", "failedStep" (from 1, unless done), "readBack" and "pumps"
// (each device the run touched, where it stands now), "alarm" (its key, when
// an alarm stopped the run)}.
QByteArray presetReportPayload(
    const QString &result, const QString &command, const QString &reason, const PresetReport &report);

QByteArray compact(const QJsonObject &o);

} // namespace dvs
