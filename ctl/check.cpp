/*
 * Runs the health check. The limits are loaded first, then the set number of status frames is
 * queried over one link. The verdict is printed, and the plugin status becomes the exit status.
 */
#include "ctl/check.h"

#include "alarms/limitsfile.h"
#include "ctl/alarmreport.h"
#include "ctl/failure.h"
#include "ctl/linkclient.h"

#include <cstdio>

namespace ctl {

namespace {

int printVerdict(const CheckVerdict &verdict)
{
    std::fputs(verdict.line.toUtf8().constData(), stdout);
    // A monitoring system reads the line; without it the status means nothing.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return kPluginUnknown;
    return verdict.status;
}

} // namespace

bool loadLimits(const CtlOptions &options, dvs::AlarmLimits *out, QString *error)
{
    const bool named = !options.limitsPath.isEmpty();
    // A named file must exist. The default path is read with that flag off, so a missing default
    // file means nothing is limited.
    return dvs::readLimitsFile(named ? options.limitsPath : dvs::defaultLimitsPath(), named, out, error);
}

int runCheck(const CtlOptions &o)
{
    dvs::AlarmLimits limits {};
    QString error;
    if (!loadLimits(o, &limits, &error)) {
        // The reason goes to standard error with the configuration status. What is returned,
        // though, is the printed verdict's status, 3.
        report(QString(), {kExitConfig, error});
        // A monitoring system reads every unknown from 3, whatever the cause.
        return printVerdict(checkUnknown(QStringLiteral("bad limits file: %1").arg(error)));
    }
    LinkClient client(o.port, o.timeoutMs, o.retries);
    Failure f = client.open();
    QVector<dvs::StatusSample> samples;
    // Stops at the first failed query. Its sample is appended too, but any failure turns the whole
    // check into UNKNOWN.
    while (!f.failed() && samples.size() < o.samples) {
        dvs::StatusSample sample;
        f = client.queryStatus(&sample);
        samples.append(sample);
    }
    if (f.failed())
        return printVerdict(checkUnknown(QStringLiteral("%1: %2").arg(o.port, f.reason)));
    return printVerdict(checkReadings(samples, limits));
}

} // namespace ctl
