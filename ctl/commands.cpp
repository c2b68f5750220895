/*
 * Runs one parsed dvs-ctl command. ports, check and the preset listing and apply commands run on
 * their own; the rest share one opened link client. watch and capture both go through runWatch,
 * which wires together the watcher, the optional alarm engine, the optional byte capture and the
 * stop signals. It then runs the event loop until the watcher finishes or a capture write fails.
 */
#include "ctl/commands.h"

#include "alarms/alarmengine.h"
#include "console/stopsignals.h"
#include "ctl/alarmreport.h"
#include "ctl/check.h"
#include "ctl/failure.h"
#include "ctl/linewriter.h"
#include "ctl/linkclient.h"
#include "ctl/output.h"
#include "ctl/presetcommands.h"
#include "ctl/watcher.h"
#include "device/cmdserver.h"
#include "device/portaccess.h"
#include "record/capturewriter.h"

#include <QCoreApplication>
#include <QSerialPortInfo>

namespace ctl {

namespace {

int runPorts(const CtlOptions &o)
{
    QVector<PortRow> rows;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        rows.append(portRow(info));
    // Devices the system does not list (pseudo-terminals, unusual drivers), by path.
    for (const QString &path : dvs::extraPortPaths())
        rows.append({path, {}, {}, {}, {}});
    QString text;
    for (const PortRow &row : rows)
        text += o.json ? jsonPort(row) : humanPort(row);
    return printResult(text);
}

int runStatus(const CtlOptions &o, LinkClient *client)
{
    dvs::StatusSample sample;
    const Failure f = client->queryStatus(&sample);
    if (f.failed())
        return report(o.port, f);
    return printResult(o.json ? jsonStatus(sample) : humanStatus(sample));
}

int runParams(const CtlOptions &o, LinkClient *client)
{
    dvs::ParameterSample sample;
    const Failure f = client->queryParameters(&sample);
    if (f.failed())
        return report(o.port, f);
    return printResult(o.json ? jsonParameters(sample) : humanParameters(sample));
}

int runSet(const CtlOptions &o, LinkClient *client)
{
    // A positive --rate hands over to the ramped set; a rate of zero, or none, sets the current at
    // once.
    if (o.rate && *o.rate > 0)
        return runRampedSet(o, client);
    if (!o.verify) {
        const Failure f = client->setCurrent(o.device, o.milliamps);
        return f.failed() ? report(o.port, f) : kExitOk;
    }
    dvs::ParameterSample sample;
    bool readBack = false;
    const Failure f = client->setAndVerify(o.device, o.milliamps, &sample, &readBack);
    // Without a read-back there is nothing to print, so only the failure is reported.
    if (!readBack)
        return report(o.port, f);
    // A failed verification outweighs lost output; both are told.
    const int printed = printResult(o.json ? jsonParameters(sample) : humanParameters(sample));
    // When verification passed, printResult's status is returned, which carries any failure to
    // print.
    return f.failed() ? report(o.port, f) : printed;
}

int runPump(const CtlOptions &o, LinkClient *client)
{
    const Failure f = client->switchPump(o.device, o.pumpOn);
    return f.failed() ? report(o.port, f) : kExitOk;
}

int runWatch(const CtlOptions &o, LinkClient *client, const dvs::AlarmLimits *limits)
{
    LineWriter out;
    const bool csv = !o.csvPath.isEmpty();
    // "-" means standard output; with --csv the rows go to that file instead.
    if (!out.open(csv ? o.csvPath : QStringLiteral("-")))
        return report(o.csvPath, {kExitIoError, QStringLiteral("cannot write: %1").arg(out.errorString())});
    if (csv && !out.write(csvHeader()))
        return report(o.csvPath, {kExitIoError, QStringLiteral("cannot write: %1").arg(out.errorString())});

    // The row format: a CSV row when writing a file, otherwise JSON or a human-readable block.
    Watcher watcher(client, o, &out, csv ? csvRow : o.json ? jsonStatus : humanStatusBlock);
    // The alarms judge the same samples, after the watcher has written them.
    dvs::AlarmEngine engine;
    LineWriter alarmsOut;
    if (o.alarms) {
        LineWriter *to = &out;
        // When CSV goes to a file, transitions go to standard output, so the file holds only rows.
        if (csv) {
            alarmsOut.open(QStringLiteral("-"));
            to = &alarmsOut;
        }
        engine.setLimits(*limits);
        // With --listen the engine takes the client's readings() directly; otherwise it judges
        // each status answer.
        if (o.listen)
            engine.watch(client->client()->readings());
        else
            QObject::connect(
                client->client(), &dvs::ModuleClient::statusAnswered, &engine, &dvs::AlarmEngine::evaluate);
        QObject::connect(&engine, &dvs::AlarmEngine::transition,
            [&o, to](const dvs::AlarmTransition &t) { to->write(o.json ? jsonTransition(t) : humanTransition(t)); });
    }
    dvs::CaptureWriter capture;
    if (!o.capturePath.isEmpty()) {
        CmdServer *link = client->client()->link();
        QObject::connect(link, &CmdServer::sig_bytesSent, &capture, &dvs::CaptureWriter::sltSent);
        QObject::connect(link, &CmdServer::sig_bytesReceived, &capture, &dvs::CaptureWriter::sltReceived);
        // A capture that cannot start ends the command before the watcher runs.
        if (!capture.start(o.capturePath, link->currentPortName()))
            return report(o.capturePath, {kExitIoError, QStringLiteral("cannot write: %1").arg(capture.errorString())});
        // The watcher is the context object, so this connection ends with it. A write failure is
        // reported and leaves the event loop with the I/O status.
        QObject::connect(&capture, &dvs::CaptureWriter::failed, &watcher, [&](const QString &reason) {
            report(o.capturePath, {kExitIoError, QStringLiteral("cannot write: %1").arg(reason)});
            QCoreApplication::exit(kExitIoError);
        });
    }
    dvs::StopSignals stopSignals;
    QObject::connect(&stopSignals, &dvs::StopSignals::stopRequested, &watcher, &Watcher::stop);
    // The watcher's finished value becomes exec()'s return value, and so the command's exit
    // status.
    QObject::connect(&watcher, &Watcher::finished, qApp, &QCoreApplication::exit);
    watcher.start();
    return QCoreApplication::exec();
}

} // namespace

int runCommand(const CtlOptions &o)
{
    if (o.command == Command::Ports)
        return runPorts(o);
    if (o.command == Command::Check)
        return runCheck(o);
    if (o.command == Command::Presets)
        return runPresets(o);
    if (o.command == Command::Apply)
        return runApply(o);
    // A bad limits file stops watch --alarms before the port is touched.
    dvs::AlarmLimits limits {};
    QString error;
    if (o.alarms && !loadLimits(o, &limits, &error))
        return report(QString(), {kExitConfig, error});

    LinkClient client(o.port, o.timeoutMs, o.retries);
    const Failure f = client.open();
    if (f.failed())
        return report(o.port, f);
    switch (o.command) {
    case Command::Status:
        return runStatus(o, &client);
    case Command::Params:
        return runParams(o, &client);
    case Command::Set:
        return runSet(o, &client);
    case Command::Pump:
        return runPump(o, &client);
    case Command::Watch:
        return runWatch(o, &client, &limits);
    case Command::Capture:
        return runWatch(o, &client, &limits);
    case Command::SavePreset:
        return runSavePreset(o, &client);
    // These commands have already returned above; they are listed so the switch names every
    // enumerator.
    case Command::Ports:
    case Command::Check:
    case Command::Presets:
    case Command::Apply:
        break;
    }
    return kExitOk;
}

} // namespace ctl
