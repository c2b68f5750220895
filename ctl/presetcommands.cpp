/*
 * Runs dvs-ctl's preset commands (list, apply, save-preset) and the ramped set on top of
 * dvs::PresetRunner. runToEnd connects the runner's signals to a local event loop, starts the run
 * through a callback, and blocks until the runner reports that it has finished. Progress goes to
 * standard error as text, or to standard output as JSON event lines. The final PresetReport
 * becomes an exit status through exitStatus() and a one-line message through report().
 * Configuration (the preset and its limits) is read before the port is opened.
 */
#include "ctl/presetcommands.h"

#include "alarms/alarmengine.h"
#include "alarms/alarmtypes.h"
#include "console/stopsignals.h"
#include "ctl/check.h"
#include "ctl/failure.h"
#include "ctl/linewriter.h"
#include "ctl/output.h"
#include "device/devicenames.h"
#include "device/readingtable.h"
#include "presets/presetdirectory.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <memory>

namespace ctl {

namespace {

using Outcome = dvs::PresetReport::Outcome;

// Below this a drive current is noise around zero: its pump is off.
constexpr double kPumpOnMilliamps = 1.0;

// Indexed by device number: entry d has to be the drive-current reading of dvs::Device(d), because
// runSavePreset looks up the pump state of device d here.
const dvs::StatusField kDriveCurrent[dvs::kDeviceCount] = {dvs::StatusField::LaserCurrent,
    dvs::StatusField::ProbeEdfaCurrent, dvs::StatusField::PulseEdfaCurrent, dvs::StatusField::RamanCurrent};

QString compactJson(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) + QLatin1Char('\n');
}

void toStandardError(const QString &text)
{
    // Flushed after each line so progress shows up at once, even while standard output is being
    // written elsewhere.
    std::fputs(text.toUtf8().constData(), stderr);
    std::fflush(stderr);
}

// Where each device stands after a run, as far as the run knows.
QString standing(const dvs::PresetReport &r)
{
    QStringList parts;
    for (int d = 0; d < dvs::kDeviceCount; ++d) {
        // Devices the run never read back have no value and are left out; when none were read back
        // the result is empty and callers drop the separator.
        if (r.readBack[size_t(d)])
            parts << QStringLiteral("%1 at %2 mA").arg(dvs::deviceName(dvs::Device(d))).arg(*r.readBack[size_t(d)]);
    }
    return parts.join(QStringLiteral(", "));
}

QJsonObject resultJson(const dvs::PresetReport &r)
{
    QJsonObject setPoints, pumps;
    for (int d = 0; d < dvs::kDeviceCount; ++d) {
        const QString name = dvs::deviceName(dvs::Device(d));
        if (r.readBack[size_t(d)])
            setPoints.insert(name, int(*r.readBack[size_t(d)]));
        if (r.pumps[size_t(d)])
            pumps.insert(name, *r.pumps[size_t(d)]);
    }
    QJsonObject o {{QStringLiteral("event"), QStringLiteral("result")},
        {QStringLiteral("outcome"), QLatin1String(dvs::outcomeName(r.outcome))}, {QStringLiteral("reason"), r.reason},
        {QStringLiteral("steps_done"), r.stepsDone}, {QStringLiteral("steps"), r.stepCount},
        {QStringLiteral("set_points"), setPoints}, {QStringLiteral("pumps"), pumps}};
    // The step is 1-based in JSON; a negative r.step (no step reached) becomes null rather than 0.
    o.insert(QStringLiteral("step"), r.step >= 0 ? QJsonValue(r.step + 1) : QJsonValue());
    if (r.outcome == Outcome::Alarm)
        o.insert(QStringLiteral("alarm"), QLatin1String(dvs::alarmKey(r.alarm)));
    return o;
}

// Runs the runner's run to its end, telling its progress; Ctrl+C and
// SIGTERM stop it as the operator's stop does.
dvs::PresetReport runToEnd(
    dvs::PresetRunner *runner, const CtlOptions &o, LineWriter *out, const std::function<bool()> &start)
{
    QEventLoop loop;
    dvs::PresetReport report;
    // Each connection uses the loop as its context, so they are all cut when the loop goes out of
    // scope at return, and the lambdas' references to locals cannot outlive them.
    QObject::connect(runner, &dvs::PresetRunner::finished, &loop, [&](const dvs::PresetReport &r) {
        report = r;
        loop.quit();
    });
    // Without --json, progress goes to standard error, so standard output carries only the final
    // result.
    QObject::connect(runner, &dvs::PresetRunner::stepStarted, &loop, [&](int step, const dvs::PresetStep &s) {
        if (o.json)
            out->write(compactJson({{QStringLiteral("event"), QStringLiteral("step")},
                {QStringLiteral("step"), step + 1}, {QStringLiteral("what"), dvs::describeStep(s)}}));
        else
            toStandardError(QStringLiteral("step %1: %2\n").arg(step + 1).arg(dvs::describeStep(s)));
    });
    QObject::connect(runner, &dvs::PresetRunner::progress, &loop, [&](const dvs::PresetProgress &p) {
        const QString device = dvs::deviceName(p.device);
        QJsonObject j {{QStringLiteral("step"), p.step + 1}};
        QString line;
        switch (p.kind) {
        case dvs::PresetStep::Kind::SetPoint:
            j.insert(QStringLiteral("event"), QStringLiteral("read_back"));
            j.insert(QStringLiteral("device"), device);
            j.insert(QStringLiteral("written"), int(p.written));
            j.insert(QStringLiteral("read_back"), int(p.readBack));
            j.insert(QStringLiteral("target"), int(p.target));
            line = QStringLiteral("  %1 %2 mA\n").arg(device).arg(p.readBack);
            break;
        case dvs::PresetStep::Kind::Pump:
            j.insert(QStringLiteral("event"), QStringLiteral("pump"));
            j.insert(QStringLiteral("device"), device);
            j.insert(QStringLiteral("on"), p.on);
            line = QStringLiteral("  %1 pump %2\n").arg(device, p.on ? "on" : "off");
            break;
        case dvs::PresetStep::Kind::Wait:
        case dvs::PresetStep::Kind::WaitUntil:
            j.insert(QStringLiteral("event"), QStringLiteral("waiting"));
            j.insert(QStringLiteral("elapsed_s"), double(p.elapsedMs) / 1000.0);
            // Elapsed time is shown in seconds with one decimal, e.g. 2350 ms becomes "2.4 s"; a
            // reading is appended only when one was taken (not NaN).
            line = QStringLiteral("  %1 s").arg(double(p.elapsedMs) / 1000.0, 0, 'f', 1);
            if (!qIsNaN(p.reading)) {
                j.insert(QStringLiteral("value"), p.reading);
                line += QStringLiteral(": %1").arg(dvs::displayNumber(p.reading));
            }
            line += QLatin1Char('\n');
            break;
        }
        if (o.json)
            out->write(compactJson(j));
        else
            toStandardError(line);
    });
    dvs::StopSignals stopSignals;
    // Ctrl+C and SIGTERM call the runner's stop(), so they end with the Stopped outcome and a
    // report instead of killing the process.
    QObject::connect(&stopSignals, &dvs::StopSignals::stopRequested, runner, &dvs::PresetRunner::stop);
    // start() is called only after every signal is connected, so no early stepStarted or finished
    // is missed. If it returns false, the loop is never entered, and NotOpen maps to kExitIoError.
    if (!start()) {
        report.outcome = Outcome::NotOpen;
        report.reason = QStringLiteral("nothing to apply");
        return report;
    }
    // Blocks until the finished handler stores the report and quits the loop.
    loop.exec();
    return report;
}

dvs::PresetRunner *newRunner(LinkClient *client, dvs::AlarmEngine *alarms, const CtlOptions &o)
{
    auto *runner = new dvs::PresetRunner(client->client(), alarms);
    if (o.rate)
        runner->setDefaultRate(*o.rate);
    return runner;
}

} // namespace

int exitStatus(Outcome outcome)
{
    // Each outcome has its own status. Lost and NotOpen, and any value not listed, fall through to
    // kExitIoError.
    switch (outcome) {
    case Outcome::Done:
        return kExitOk;
    case Outcome::ReadBackDiffers:
        return kExitBadAnswer;
    case Outcome::Silent:
    case Outcome::WaitTimedOut:
        return kExitNoAnswer;
    case Outcome::Alarm:
        return kExitAlarm;
    case Outcome::Stopped:
        return kExitStopped;
    case Outcome::Lost:
    case Outcome::NotOpen:
        break;
    }
    return kExitIoError;
}

int runPresets(const CtlOptions &o)
{
    QString text;
    for (const dvs::PresetDirectory::Entry &e : dvs::PresetDirectory::forUser().list()) {
        if (o.json) {
            QJsonObject j {{QStringLiteral("name"), e.name}, {QStringLiteral("path"), e.path}};
            if (e.error.isEmpty()) {
                j.insert(QStringLiteral("steps"), e.stepCount);
                j.insert(QStringLiteral("description"), e.description);
            } else {
                j.insert(QStringLiteral("error"), e.error);
            }
            text += compactJson(j);
        } else if (e.error.isEmpty()) {
            // simplified() turns tabs and newlines in a description into single spaces, so each
            // preset stays one tab-separated row.
            text += QStringLiteral("%1\t%2\t%3\n").arg(e.name).arg(e.stepCount).arg(e.description.simplified());
        } else {
            text += QStringLiteral("%1\t-\trefused: %2\n").arg(e.name, e.error);
        }
    }
    return printResult(text);
}

int runApply(const CtlOptions &o)
{
    // A preset or limits file that does not read stops here, before the port is touched.
    dvs::Preset preset;
    QString error;
    // Both loads come before LinkClient is opened, so a bad preset or limits file ends with
    // kExitConfig and no traffic on the port.
    if (!dvs::PresetDirectory::forUser().load(o.preset, &preset, &error))
        return report(QString(), {kExitConfig, error});
    dvs::AlarmLimits limits {};
    if (!loadLimits(o, &limits, &error))
        return report(QString(), {kExitConfig, error});

    LinkClient client(o.port, o.timeoutMs, o.retries);
    const Failure f = client.open();
    if (f.failed())
        return report(o.port, f);
    dvs::AlarmEngine alarms;
    alarms.setLimits(limits);
    // The alarm engine watches the client's reading stream, so status answers fetched during the
    // run are checked against the limits.
    alarms.watch(client.client()->readings());
    std::unique_ptr<dvs::PresetRunner> runner(newRunner(&client, &alarms, o));
    // Nothing limited: no alarm can be raised, and no status needs asking for.
    if (!dvs::hasAnyLimit(limits))
        runner->setStatusIntervalMs(0);
    LineWriter out;
    // "-" opens the writer on standard output.
    out.open(QStringLiteral("-"));
    const dvs::PresetReport r = runToEnd(runner.get(), o, &out, [&] { return runner->apply(preset); });
    if (o.json)
        out.write(compactJson(resultJson(r)));
    if (r.done()) {
        if (!o.json)
            out.write(QStringLiteral("applied %1 (%2 steps)%3\n")
                          .arg(preset.name)
                          .arg(r.stepCount)
                          .arg(standing(r).isEmpty() ? QString() : QStringLiteral(": ") + standing(r)));
        // When the run succeeded, a failed final flush still turns the result into kExitIoError.
        return out.flush() ? kExitOk : kExitIoError;
    }
    // Flushed before report() prints the error, so the progress and result lines already written
    // come out first.
    out.flush();
    // The step is named only when it indexes the preset's steps; a negative or out-of-range step
    // leaves the location out of the message.
    const QString where = r.step >= 0 && r.step < preset.steps.size()
        ? QStringLiteral(" at step %1 of %2 (%3)")
              .arg(r.step + 1)
              .arg(r.stepCount)
              .arg(dvs::describeStep(preset.steps.at(r.step)))
        : QString();
    const QString stands = standing(r);
    return report(o.port,
        {exitStatus(r.outcome),
            QStringLiteral("%1 stopped%2: %3%4")
                .arg(preset.name, where, r.reason, stands.isEmpty() ? QString() : QStringLiteral("; ") + stands)});
}

int runRampedSet(const CtlOptions &o, LinkClient *client)
{
    // No alarm engine here, and status polling is off: a ramped set checks only read-backs.
    std::unique_ptr<dvs::PresetRunner> runner(newRunner(client, nullptr, o));
    runner->setStatusIntervalMs(0);
    LineWriter out;
    out.open(QStringLiteral("-"));
    // A copy with json off sends ramp progress to standard error, whatever --json says.
    CtlOptions progressOnly = o;
    progressOnly.json = false; // set's standard output is the set-points read back
    const dvs::PresetReport r = runToEnd(
        runner.get(), progressOnly, &out, [&] { return runner->rampTo(o.device, o.milliamps, o.rate.value_or(0)); });
    // For these outcomes the module may hold a new set-point, so the current set-points are
    // queried and printed. If that query fails, they are simply left out, and the exit status
    // still comes from the ramp.
    if (r.outcome == Outcome::Done || r.outcome == Outcome::ReadBackDiffers || r.outcome == Outcome::Stopped) {
        dvs::ParameterSample sample;
        if (!client->queryParameters(&sample).failed())
            out.write(o.json ? jsonParameters(sample) : humanParameters(sample));
    }
    out.flush();
    if (r.done())
        return kExitOk;
    const QString stands = standing(r);
    return report(o.port,
        {exitStatus(r.outcome),
            QStringLiteral("the %1 ramp stopped: %2%3")
                .arg(dvs::deviceName(o.device), r.reason,
                    stands.isEmpty() ? QString() : QStringLiteral("; ") + stands)});
}

int runSavePreset(const CtlOptions &o, LinkClient *client)
{
    dvs::ParameterSample setPoints;
    Failure f = client->queryParameters(&setPoints);
    if (f.failed())
        return report(o.port, f);
    dvs::StatusSample status;
    f = client->queryStatus(&status);
    if (f.failed())
        return report(o.port, f);
    std::array<bool, dvs::kDeviceCount> pumps {};
    for (int d = 0; d < dvs::kDeviceCount; ++d)
        pumps[size_t(d)] = status.values[size_t(kDriveCurrent[d])] >= kPumpOnMilliamps;
    std::optional<double> rate;
    // Only a positive rate is stored in the preset; zero or a negative rate saves it without a
    // ramp.
    if (o.rate && *o.rate > 0)
        rate = o.rate;
    const dvs::Preset preset = dvs::presetFromState(o.preset, o.description, setPoints.setPoints, pumps, rate);
    QString error, path;
    if (!dvs::PresetDirectory::forUser().save(preset, o.replace, &error, &path))
        return report(QString(), {o.replace ? kExitIoError : kExitUsage, error});
    QString text;
    if (o.json)
        text = compactJson({{QStringLiteral("name"), preset.name}, {QStringLiteral("path"), path},
            {QStringLiteral("steps"), int(preset.steps.size())}});
    else
        text = QStringLiteral("saved %1 in %2\n").arg(preset.name, path);
    return printResult(text);
}

} // namespace ctl
