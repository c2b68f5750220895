/*
 * Turns presets, runs and their reports into the operator's text: step lines and numbered lists,
 * progress in a long form for the tool tip and a short one for the row, and the account of how a
 * run ended. Every string goes through QCoreApplication::translate in the "dvs::Presets" context.
 * Device names come from a table indexed by the Device value, so the table's order has to follow
 * the enum's. Step numbers are shown counted from 1, while the code counts them from 0.
 */
#include "panel/presettexts.h"

#include <QCoreApplication>
#include <QStringList>
#include <QVector>

#include <cmath>

#include "alarms/alarmtypes.h"
#include "device/readingtable.h"
#include "presets/presetrunner.h"

namespace dvs {

namespace {

// QT_TRANSLATE_NOOP only marks the texts for extraction; deviceText() translates them when they
// are used, in the same context.
const char *const kDeviceTexts[kDeviceCount] = {
    QT_TRANSLATE_NOOP("dvs::Presets", "激光器"),
    QT_TRANSLATE_NOOP("dvs::Presets", "探测EDFA"),
    QT_TRANSLATE_NOOP("dvs::Presets", "脉冲EDFA"),
    QT_TRANSLATE_NOOP("dvs::Presets", "拉曼"),
};

QString seconds(double s) { return displayNumber(s) + QStringLiteral(" s"); }

QString readingText(StatusField field) { return readingCaption(readingInfo(field)); }

// The value and its unit come from the reading table's entry for that field.
QString readingValue(StatusField field, double value)
{
    return displayNumber(value) + u' ' + readingUnit(readingInfo(field));
}

// "第 2 步" or "第 2–5 步", counted from 1.
QString stepRange(int first, int last)
{
    // stepRange(1, 1) gives "第 2 步" and stepRange(1, 4) gives "第 2–5 步".
    return first == last ? QCoreApplication::translate("dvs::Presets", "第 %1 步").arg(first + 1)
                         : QCoreApplication::translate("dvs::Presets", "第 %1–%2 步").arg(first + 1).arg(last + 1);
}

} // namespace

// The enum value indexes the table directly, so it has to lie below kDeviceCount.
QString deviceText(Device device) { return QCoreApplication::translate("dvs::Presets", kDeviceTexts[size_t(device)]); }

QString stepText(const PresetStep &step)
{
    switch (step.kind) {
    case PresetStep::Kind::SetPoint: {
        const QString text = QCoreApplication::translate("dvs::Presets", "%1电流设为 %2 mA")
                                 .arg(deviceText(step.device))
                                 .arg(step.milliamps);
        // A rate that is unset or not above 0 means no ramp and is left out of the line.
        if (step.rate && *step.rate > 0)
            return text + QCoreApplication::translate("dvs::Presets", "，每秒 %1 mA").arg(displayNumber(*step.rate));
        return text;
    }
    case PresetStep::Kind::Pump:
        return (step.on ? QCoreApplication::translate("dvs::Presets", "开%1泵")
                        : QCoreApplication::translate("dvs::Presets", "关%1泵"))
            .arg(deviceText(step.device));
    case PresetStep::Kind::Wait:
        return QCoreApplication::translate("dvs::Presets", "等待 %1").arg(seconds(step.seconds));
    case PresetStep::Kind::WaitUntil:
        // Only the upper bound carries the unit, so a range reads as "lo–hi unit" with the unit
        // written once.
        return QCoreApplication::translate("dvs::Presets", "等待%1在 %2–%3 之内，至多 %4")
            .arg(readingText(step.reading), displayNumber(step.lo), readingValue(step.reading, step.hi),
                seconds(step.seconds));
    }
    // Reached only for a kind value outside the enum's listed cases.
    return QString();
}

QString stepListText(const QVector<PresetStep> &steps)
{
    QStringList lines;
    for (int i = 0; i < steps.size(); ++i)
        lines << QStringLiteral("%1. %2").arg(i + 1).arg(stepText(steps[i]));
    return lines.join(u'\n');
}

QString progressText(const PresetProgress &p)
{
    switch (p.kind) {
    case PresetStep::Kind::SetPoint:
        return QCoreApplication::translate("dvs::Presets", "%1电流 %2 mA（目标 %3 mA）")
            .arg(deviceText(p.device))
            .arg(p.readBack)
            .arg(p.target);
    case PresetStep::Kind::Pump:
        return (p.on ? QCoreApplication::translate("dvs::Presets", "%1泵已开")
                     : QCoreApplication::translate("dvs::Presets", "%1泵已关"))
            .arg(deviceText(p.device));
    case PresetStep::Kind::Wait:
        // elapsedMs is in milliseconds: 2500 is shown as 2.5 seconds.
        return QCoreApplication::translate("dvs::Presets", "已等待 %1").arg(seconds(p.elapsedMs / 1000.0));
    case PresetStep::Kind::WaitUntil:
        // A NaN reading means no value has arrived yet while waiting.
        return std::isnan(p.reading)
            ? QCoreApplication::translate("dvs::Presets", "尚无读数，已等待 %1").arg(seconds(p.elapsedMs / 1000.0))
            : QCoreApplication::translate("dvs::Presets", "现为 %1，已等待 %2")
                  .arg(displayNumber(p.reading), seconds(p.elapsedMs / 1000.0));
    }
    return QString();
}

QString shortProgressText(const PresetProgress &p)
{
    switch (p.kind) {
    case PresetStep::Kind::SetPoint:
        return QCoreApplication::translate("dvs::Presets", "%1 %2/%3 mA")
            .arg(deviceText(p.device))
            .arg(p.readBack)
            .arg(p.target);
    // A pump line and a wait line are short enough for the row as they are.
    case PresetStep::Kind::Pump:
    case PresetStep::Kind::Wait:
        return progressText(p);
    case PresetStep::Kind::WaitUntil:
        return std::isnan(p.reading)
            ? QCoreApplication::translate("dvs::Presets", "尚无读数")
            : QCoreApplication::translate("dvs::Presets", "现为 %1").arg(displayNumber(p.reading));
    }
    return QString();
}

QString outcomeText(const PresetReport &report)
{
    using Outcome = PresetReport::Outcome;
    switch (report.outcome) {
    case Outcome::Done:
        return QCoreApplication::translate("dvs::Presets", "全部完成");
    case Outcome::ReadBackDiffers:
        return QCoreApplication::translate("dvs::Presets", "模块读回的设定值与写入的不同");
    case Outcome::Lost:
        return QCoreApplication::translate("dvs::Presets", "模块的串口已断开");
    case Outcome::Silent:
        return QCoreApplication::translate("dvs::Presets", "模块没有应答");
    case Outcome::NotOpen:
        return QCoreApplication::translate("dvs::Presets", "串口未打开或已关闭");
    case Outcome::WaitTimedOut:
        return QCoreApplication::translate("dvs::Presets", "等待的读数未在时限内进入范围");
    case Outcome::Alarm:
        // The no-data alarm is checked first; any other index names its reading only when it lies
        // inside kReadings, and otherwise the generic text is used.
        if (report.alarm == kNoDataAlarm)
            return QCoreApplication::translate("dvs::Presets", "出现报警：无数据");
        if (report.alarm >= 0 && report.alarm < kStatusFieldCount)
            return QCoreApplication::translate("dvs::Presets", "出现报警：%1")
                .arg(readingCaption(kReadings[report.alarm]));
        return QCoreApplication::translate("dvs::Presets", "出现报警");
    case Outcome::Stopped:
        return QCoreApplication::translate("dvs::Presets", "操作员已停止");
    }
    return QString();
}

QString reportText(const QString &presetName, const PresetReport &report)
{
    QStringList lines;
    // A report without a step number blames the first step not done: step -1, stepsDone 3 and
    // stepCount 5 give "第 4/5 步".
    const int failedStep = report.step >= 0 ? report.step : report.stepsDone;
    lines << QCoreApplication::translate("dvs::Presets", "预设“%1”在第 %2/%3 步停止：%4。")
                 .arg(presetName)
                 .arg(failedStep + 1)
                 .arg(report.stepCount)
                 .arg(outcomeText(report));
    // stepsDone 3 gives "第 1–3 步" as done; stepsDone 0 gives the line that no step was done.
    lines << (report.stepsDone > 0
            ? QCoreApplication::translate("dvs::Presets", "已完成：%1。").arg(stepRange(0, report.stepsDone - 1))
            : QCoreApplication::translate("dvs::Presets", "没有一步完成。"));
    // With 3 of 5 done the rest is "第 4–5 步"; when all are done the line is left out.
    if (report.stepsDone < report.stepCount)
        lines << QCoreApplication::translate("dvs::Presets", "未完成：%1。")
                     .arg(stepRange(report.stepsDone, report.stepCount - 1));
    // Only the values the report holds are listed: first the set-points read back, then the pumps
    // whose state is known.
    QStringList standing;
    for (int d = 0; d < kDeviceCount; ++d) {
        if (report.readBack[size_t(d)])
            standing << QCoreApplication::translate("dvs::Presets", "%1电流 %2 mA")
                            .arg(deviceText(Device(d)))
                            .arg(*report.readBack[size_t(d)]);
    }
    for (int d = 0; d < kDeviceCount; ++d) {
        if (report.pumps[size_t(d)])
            standing << (*report.pumps[size_t(d)] ? QCoreApplication::translate("dvs::Presets", "%1泵已开")
                                                  : QCoreApplication::translate("dvs::Presets", "%1泵已关"))
                            .arg(deviceText(Device(d)));
    }
    // The closing line says the values were left where they were last read back, and it is written
    // only when at least one is known.
    if (!standing.isEmpty())
        lines << QCoreApplication::translate("dvs::Presets", "设定值停在最后读回的值，没有退回：%1。")
                     .arg(standing.join(QCoreApplication::translate("dvs::Presets", "，")));
    return lines.join(u'\n');
}

} // namespace dvs
