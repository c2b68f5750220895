// The presets' words as the operator reads them, through tr(): a device, a
// step, where a run stands and why it ended. The runner's own words are the
// log's (English); these are the window's.
#pragma once

#include <QString>

#include "device/protocol.h"

namespace dvs {

struct PresetProgress;
struct PresetReport;
struct PresetStep;

QString deviceText(Device device); // "激光器", ...
// "激光器电流设为 120 mA，每秒 20 mA", "开激光器泵", "等待 2 s",
// "等待激光器电流在 115–125 mA 之内，至多 30 s".
QString stepText(const PresetStep &step);
// The steps, one numbered line each ("1. 激光器电流设为 120 mA").
QString stepListText(const QVector<PresetStep> &steps);
// Where a step stands: "激光器电流 105 mA（目标 120 mA）", "已等待 1.2 s".
QString progressText(const PresetProgress &progress);
// The same in the few characters the preset row has room for: "激光器 105/120 mA".
QString shortProgressText(const PresetProgress &progress);
// Why a run ended, in one sentence ("模块读回的设定值与写入的不同").
QString outcomeText(const PresetReport &report);
// What a run that did not finish left behind: the steps applied and not,
// and where each set-point it moved stands now.
QString reportText(const QString &presetName, const PresetReport &report);

} // namespace dvs
