// dvs-module-sim: plays the DVS module on a serial port or a new
// pseudo-terminal, printing one line per command received and, on exit, a
// summary of what it sent.
#include "console/stopsignals.h"
#include "device/capture.h"
#include "device/captureplayer.h"
#include "device/linesettings.h"
#include "sim/modulesimulator.h"
#include "sim/options.h"

#include <QCoreApplication>
#include <QFile>
#include <QSerialPort>

#include <cstdio>

#ifdef DVS_SIM_HAS_PTY
#include "sim/ptyline.h"
#endif

namespace {

void printLine(const QString &line)
{
    std::fputs(line.toLocal8Bit().append('\n').constData(), stdout);
    std::fflush(stdout);
}

QIODevice *openLine(const sim::SimOptions &options, QObject *parent)
{
#ifdef DVS_SIM_HAS_PTY
    if (options.pty) {
        auto *pty = new sim::PtyLine(parent);
        if (!pty->openPair())
            return nullptr;
        printLine(pty->devicePath()); // the first line: scripts read the device from it
        return pty;
    }
#endif
    auto *port = new QSerialPort(options.portName, parent);
    dvs::applyLineSettings(port);
    if (!port->open(QIODevice::ReadWrite))
        return nullptr;
    printLine(QStringLiteral("listening on %1").arg(port->portName()));
    return port;
}

// The module's side of a capture, played into the line until stopped.
int replay(const sim::SimOptions &options, QIODevice *line)
{
    QFile file(options.replayPath);
    QVector<dvs::CaptureRecord> records;
    QString error;
    if (!file.open(QIODevice::ReadOnly))
        error = file.errorString();
    else
        dvs::parseCapture(file.readAll(), &records, &error);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "dvs-module-sim: %s: %s\n", qPrintable(options.replayPath), qPrintable(error));
        return 2;
    }
    dvs::StopSignals stopSignals;
    QObject::connect(&stopSignals, &dvs::StopSignals::stopRequested, qApp, &QCoreApplication::quit);
    dvs::CapturePlayer player(records, line, options.speed);
    QObject::connect(&player, &dvs::CapturePlayer::finished, [&player] {
        printLine(QStringLiteral("replay finished: %1 records, %2 bytes")
                      .arg(player.recordsPlayed())
                      .arg(player.bytesPlayed()));
    });
    player.start();
    const int result = QCoreApplication::exec();
    printLine(QStringLiteral("replayed %1 records, %2 bytes").arg(player.recordsPlayed()).arg(player.bytesPlayed()));
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION));
    sim::SimOptions options;
    QString error;
    if (!sim::parseOptions(app.arguments(), &options, &error)) {
        std::fprintf(stderr, "dvs-module-sim: %s\n", qPrintable(error));
        return 2;
    }
    QIODevice *line = openLine(options, &app);
    if (!line) {
        std::fprintf(stderr, "dvs-module-sim: cannot open the line\n");
        return 1;
    }
    if (!options.replayPath.isEmpty())
        return replay(options, line);
    // SIGINT and SIGTERM end the event loop, so the summary is printed.
    dvs::StopSignals stopSignals;
    QObject::connect(&stopSignals, &dvs::StopSignals::stopRequested, &app, &QCoreApplication::quit);

    sim::ModuleSimulator simulator(line, options.faults, options.seed);
    simulator.setRamps(options.ramps);
    simulator.setDriveResponse(options.drive);
    if (!options.quiet)
        QObject::connect(&simulator, &sim::ModuleSimulator::commandLine, &printLine);
    QObject::connect(&simulator, &sim::ModuleSimulator::notice, &printLine);
    QObject::connect(&simulator, &sim::ModuleSimulator::vanished, &app, &QCoreApplication::quit);

    const int result = app.exec();
    // Frames counted as sent must reach the host before the line closes.
    if (auto *port = qobject_cast<QSerialPort *>(line))
        port->waitForBytesWritten(1000);
#ifdef DVS_SIM_HAS_PTY
    if (auto *pty = qobject_cast<sim::PtyLine *>(line))
        pty->waitUntilRead(1000);
#endif
    printLine(simulator.summary());
    return result;
}
