// dvs-bridge: one DVS module on an MQTT 5 broker. Runs until SIGTERM or
// Ctrl+C (a service: dvs-bridge@PORT.service), publishing the module's
// readings and state and carrying out the remote commands it is allowed to;
// SIGHUP reads the limits file again.
#include "alarms/limitsfile.h"
#include "bridge/bridge.h"
#include "bridge/bridgemetrics.h"
#include "bridge/credentials.h"
#include "bridge/exitstatus.h"
#include "bridge/metricsserver.h"
#include "bridge/options.h"
#include "console/logtext.h"
#include "console/wakeuppacer.h"
#include "console/stopsignals.h"

#include <QCoreApplication>
#include <QDebug>

#include <cstdio>
#include <memory>
#include <sys/stat.h>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("dvs-bridge"));
    QCoreApplication::setApplicationVersion(QStringLiteral(DVS_VERSION));
    qSetMessagePattern(QStringLiteral("%{if-warning}warning: %{endif}%{if-critical}error: %{endif}%{message}"));
    dvs::escapeLogMessages();

    // The journal holds who commanded what: not for every user of the host.
    ::umask(::umask(0) | 027);

    dvs::BridgeOptions options;
    const int early = dvs::parseBridgeCommandLine(QCoreApplication::arguments(), &options);
    if (early >= 0)
        return early;
    dvs::Credentials credentials;
    if (!options.credentialsFile.isEmpty()) {
        QString reason;
        const int status = dvs::readCredentials(options.credentialsFile, &credentials, &reason);
        if (status != dvs::kExitOk) {
            std::fprintf(stderr, "dvs-bridge: %s\n", qPrintable(reason));
            return status;
        }
    }

    // The limits the panel and dvs-ctl judge by; a file named on the command
    // line or in the configuration must exist.
    const bool limitsNamed = !options.limitsFile.isEmpty();
    const QString limitsPath = limitsNamed ? options.limitsFile : dvs::defaultLimitsPath();
    dvs::AlarmLimits limits {};
    {
        QString reason;
        if (!dvs::readLimitsFile(limitsPath, limitsNamed, &limits, &reason)) {
            std::fprintf(stderr, "dvs-bridge: %s\n", qPrintable(dvs::escapeControls(reason)));
            return dvs::kExitConfig;
        }
    }

    dvs::Bridge bridge(options, credentials, limits);
    std::unique_ptr<dvs::BridgeMetrics> metrics;
    std::unique_ptr<dvs::MetricsServer> metricsServer;
    if (!options.metrics.isEmpty()) {
        QHostAddress address;
        quint16 port = 0;
        QString reason;
        dvs::parseListenAddress(options.metrics, &address, &port, &reason); // checked with the options
        metrics = std::make_unique<dvs::BridgeMetrics>(options.site, options.module, app.applicationVersion());
        bridge.exportMetrics(metrics.get());
        metricsServer = std::make_unique<dvs::MetricsServer>([m = metrics.get()] { return m->exposition(); });
        if (!metricsServer->listen(address, port)) {
            std::fprintf(stderr, "dvs-bridge: metrics on %s: %s\n", qPrintable(options.metrics),
                qPrintable(metricsServer->errorString()));
            return dvs::kExitUnavailable;
        }
    }
    dvs::StopSignals stopSignals;
    QObject::connect(
        &stopSignals, &dvs::StopSignals::stopRequested, &bridge, [&] { bridge.stop(stopSignals.reason()); });
    // SIGHUP (systemctl reload) reads the limits again; a file that no longer
    // reads keeps the limits in force. Everything else needs a restart.
    stopSignals.catchHangUp();
    QObject::connect(&stopSignals, &dvs::StopSignals::hangUp, &bridge, [&] {
        dvs::AlarmLimits reloaded {};
        QString reason;
        if (!dvs::readLimitsFile(limitsPath, limitsNamed, &reloaded, &reason)) {
            qWarning().noquote() << QStringLiteral("SIGHUP: %1; the limits in force stay").arg(reason);
            return;
        }
        bridge.setLimits(reloaded);
        qInfo().noquote() << QStringLiteral("SIGHUP: the limits read again from %1").arg(limitsPath);
    });
    QObject::connect(&bridge, &dvs::Bridge::finished, &app, &QCoreApplication::exit, Qt::QueuedConnection);
    // At the line's full rate the bridge would wake twice a frame (the frame,
    // the broker's acknowledgement): its work is gathered into passes instead,
    // and what a pass publishes leaves in one segment.
    dvs::WakeupPacer pacer;
    bridge.gatherWrites(&pacer);
    bridge.start();
    return QCoreApplication::exec();
}
