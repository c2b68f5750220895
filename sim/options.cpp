/*
 * Turns the simulator's command line into SimOptions. It declares the options and the fault
 * switches on one QCommandLineParser and parses the arguments. It then copies and checks each
 * value in turn, returning false with a message at the first one that fails. The help and version
 * options end the program from inside the parser.
 */
#include "sim/options.h"

#include <QCommandLineParser>

namespace sim {

namespace {

// A member pointer into FaultOptions, so one table both declares each switch and sets its flag.
struct Switch {
    const char *name;
    const char *help;
    bool FaultOptions::*flag;
};

const Switch kFaultSwitches[] = {
    {"garbage", "Random bytes before each answer.", &FaultOptions::garbage},
    {"split", "Each answer cut in two writes with a pause between.", &FaultOptions::split},
    {"double", "Each answer and an extra status frame in one write.", &FaultOptions::doubled},
    {"flood", "Unsolicited status frames at line rate once the first command arrives.", &FaultOptions::flood},
    {"unknown-type", "A frame of an unknown type before each answer.", &FaultOptions::unknownType},
    {"silent", "Read commands but never answer.", &FaultOptions::silent},
};

} // namespace

bool parseOptions(const QStringList &arguments, SimOptions *out, QString *error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Plays the DVS module on a serial line."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption port(
        QStringLiteral("port"), QStringLiteral("Serial port to open."), QStringLiteral("name"));
    const QCommandLineOption pty(
        QStringLiteral("pty"), QStringLiteral("Create a pseudo-terminal; its path is the first line printed."));
    const QCommandLineOption quiet(QStringLiteral("quiet"), QStringLiteral("No line per command."));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed of the readings' noise."),
        QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption vanish(QStringLiteral("vanish-after"),
        QStringLiteral("Close the line after this many seconds."), QStringLiteral("seconds"));
    const QCommandLineOption ramp(QStringLiteral("ramp"),
        QStringLiteral("Move a reading from FROM to TO over SECONDS from the start, then hold it (repeatable); "
                       "KEY as dvs-ctl status --json names it, e.g. laser_temperature_C:25:70:60."),
        QStringLiteral("KEY:FROM:TO:SECONDS"));
    const QCommandLineOption replay(QStringLiteral("replay"),
        QStringLiteral("Play the module's side of a capture (dvs-ctl capture) with its timing, instead of the "
                       "simulated module; the clock starts with the host's first command."),
        QStringLiteral("file"));
    const QCommandLineOption speed(QStringLiteral("speed"),
        QStringLiteral("Replay this many times as fast (default 1)."), QStringLiteral("x"), QStringLiteral("1"));
    const QCommandLineOption driveRate(QStringLiteral("drive-rate"),
        QStringLiteral("Drive currents follow a changed set-point or pump at this many mA/s (default: any change "
                       "takes 0.5 s)."),
        QStringLiteral("mA/s"));
    const QCommandLineOption overshoot(QStringLiteral("overshoot"),
        QStringLiteral("With --drive-rate: a drive current goes past its new target by this share of the change "
                       "(0 to 50), then back to it at the same rate."),
        QStringLiteral("percent"));
    parser.addOptions({port, pty, quiet, seed, vanish, ramp, driveRate, overshoot, replay, speed});
    for (const Switch &s : kFaultSwitches)
        parser.addOption(QCommandLineOption(QString::fromLatin1(s.name), QString::fromLatin1(s.help)));

    // Unknown options, or an option that takes a value given without one, fail here with Qt's own
    // message.
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return false;
    }
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(); // exits
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion(); // exits
    out->portName = parser.value(port);
    out->pty = parser.isSet(pty);
    out->quiet = parser.isSet(quiet);
    // Every flag is assigned, so a switch left off comes out false whatever out held before.
    for (const Switch &s : kFaultSwitches)
        out->faults.*s.flag = parser.isSet(QString::fromLatin1(s.name));
    bool ok = true;
    // The option defaults to "1", so a seed is always parsed; text that is not a number, and
    // negative values, fail toUInt.
    out->seed = parser.value(seed).toUInt(&ok);
    // Read only when given and only if the seed parsed, so ok keeps a seed failure; a count of
    // zero or less is refused.
    if (ok && parser.isSet(vanish)) {
        out->faults.vanishAfterSeconds = parser.value(vanish).toInt(&ok);
        ok = ok && out->faults.vanishAfterSeconds > 0;
    }
    if (!ok) {
        *error = QStringLiteral("--seed and --vanish-after take positive whole numbers");
        return false;
    }
    // Each --ramp is parsed in the order given; the first bad one stops parsing, leaving
    // parseRamp's message in error.
    for (const QString &text : parser.values(ramp)) {
        Ramp r;
        if (!parseRamp(text, &r, error))
            return false;
        out->ramps.append(r);
    }
    if (parser.isSet(driveRate)) {
        out->drive.rateMaPerS = parser.value(driveRate).toDouble(&ok);
        // The negated comparison also refuses NaN, which compares false with everything.
        if (!ok || !(out->drive.rateMaPerS > 0) || out->drive.rateMaPerS > 1e6) {
            *error = QStringLiteral("--drive-rate takes mA/s above 0, at most 1000000");
            return false;
        }
    }
    if (parser.isSet(overshoot)) {
        out->drive.overshootPercent = parser.value(overshoot).toDouble(&ok);
        if (!ok || !(out->drive.overshootPercent >= 0) || out->drive.overshootPercent > 50) {
            *error = QStringLiteral("--overshoot takes a percentage from 0 to 50");
            return false;
        }
        // The value is checked first, so a bad percentage is reported even when --drive-rate is
        // missing.
        if (!parser.isSet(driveRate)) {
            *error = QStringLiteral("--overshoot goes with --drive-rate");
            return false;
        }
    }
    out->replayPath = parser.value(replay);
    // Speed defaults to "1", so it is checked even when no replay is asked for.
    out->speed = parser.value(speed).toDouble(&ok);
    if (!ok || !(out->speed > 0) || out->speed > 1000) {
        *error = QStringLiteral("--speed takes a number above 0, at most 1000");
        return false;
    }
    // The two sides are equal exactly when both or neither are given: --pty alone compares true
    // with false and passes, while giving neither compares false with false and fails.
    if (out->pty == !out->portName.isEmpty()) {
        *error = QStringLiteral("give exactly one of --pty and --port NAME");
        return false;
    }
    return true;
}

} // namespace sim
