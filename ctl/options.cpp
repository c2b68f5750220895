/*
 * Turns dvs-ctl's command line into CtlOptions in two passes. The first pass parses only the
 * common options to find the command in kCommands. Then parseCommand builds a Parser holding that
 * command's options and runs a chain of readers: arguments, watch, check, rate and preset options.
 * Each reader returns -1 to go on, or an exit status that stops the chain. Usage errors are
 * printed on standard error and remembered, so check can report them as a monitoring plugin's
 * UNKNOWN line. The caller runs the command on -1 and exits with any other value.
 */
#include "ctl/options.h"

#include "ctl/alarmreport.h"
#include "ctl/failure.h"
#include "ctl/linewriter.h"
#include "console/programoptions.h"
#include "device/devicenames.h"
#include "presets/preset.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <cstdio>
#include <limits>

namespace ctl {

namespace {

// One row per command. arguments is not only shown in help: readCommandArguments builds error
// messages from it, so its words are part of what the user sees.
struct CommandInfo {
    Command command;
    const char *name;
    const char *arguments; // for the usage line
    const char *summary;   // for the program's help
    const char *help;      // for the command's help; ends with an example
};

// The row order is the order of the command list in the program's help. findCommand takes the
// first row whose name matches.
const CommandInfo kCommands[] = {
    {Command::Ports, "ports", "", "list the serial ports",
        "List the serial ports, one a line: name, description, manufacturer,\n"
        "VID:PID and serial number, separated by tabs (\"-\" when unknown); then\n"
        "the device paths named in DVS_EXTRA_PORTS. With --json, one object a line.\n"
        "\n"
        "Example:\n"
        "  DVS_EXTRA_PORTS=/dev/pts/3 dvs-ctl ports"},
    {Command::Status, "status", "", "read the nineteen readings once",
        "Query the status once and print the nineteen readings, a line each:\n"
        "caption, value, unit. With --json, one object: the receive time\n"
        "(\"received\", ISO 8601 in UTC) and a key per reading, numbers as\n"
        "numbers.\n"
        "\n"
        "Example:\n"
        "  dvs-ctl -p ttyUSB0 status --json"},
    {Command::Params, "params", "", "read the four current set-points",
        "Query the four drive-current set-points and print them, a line each:\n"
        "device and value in mA. With --json, one object.\n"
        "\n"
        "Example:\n"
        "  dvs-ctl params"},
    {Command::Set, "set", "DEVICE MA", "write a set-point and read it back",
        "Write a device's drive-current set-point, in whole mA from 0 to the\n"
        "device's maximum (laser 180, probe 150, pulse 150, raman 1100); a value\n"
        "outside that range is refused (64) before anything is sent. The set-points\n"
        "are then read back and printed, and the command fails (76) when the\n"
        "device's value differs; --no-verify writes only.\n"
        "\n"
        "--rate R ramps the set-point from where it stands at R mA/s: written in\n"
        "steps (at most one every 0.1 s), each read back, the progress on standard\n"
        "error. A step that reads back otherwise stops the ramp there (76), as does\n"
        "Ctrl+C or SIGTERM (130); the device stays at the value last read back.\n"
        "DVS_RAMP_RATE gives a site's default rate; --rate 0 writes at once.\n"
        "\n"
        "Example:\n"
        "  dvs-ctl set raman 800 --rate 50"},
    {Command::Pump, "pump", "DEVICE on|off", "switch a pump on or off",
        "Switch a device's pump on or off. The module does not answer this\n"
        "command; the status shows the drive current move.\n"
        "\n"
        "Example:\n"
        "  dvs-ctl pump probe on"},
    {Command::Watch, "watch", "", "read the status again and again until stopped",
        "Query the status every --interval seconds and print each reading, until\n"
        "--count readings, --duration seconds, Ctrl+C or SIGTERM (all end with 0).\n"
        "A missed poll is reported on standard error and watching goes on; the\n"
        "device going away ends it (74). --listen sends nothing and takes every\n"
        "status frame the module sends, at whatever rate; when the first frame does\n"
        "not come within --timeout it ends with 75. --interval does not go with it.\n"
        "--csv FILE writes the readings to FILE instead of standard output: the\n"
        "keys as header, a row per reading, flushed at least once a second and\n"
        "complete after Ctrl+C or SIGTERM; FILE \"-\" is standard output.\n"
        "\n"
        "--alarms also judges each reading against the limits (see check) and\n"
        "prints every alarm transition (raised, cleared, ...) as a line, or as a\n"
        "JSON object with --json, beside the readings.\n"
        "\n"
        "Example:\n"
        "  dvs-ctl watch --duration 3600 --csv run.csv"},
    {Command::Check, "check", "", "judge the readings against the limits, as a monitoring plugin",
        "Read --samples status frames and judge the readings against the limits of\n"
        "--limits FILE, else of the panel's limits file (~/.config/dvs/limits.json\n"
        "on Linux; nothing is limited while it is missing). A reading counts as\n"
        "beyond a limit when every sample is beyond it. Prints one line, as the\n"
        "monitoring plugins of Nagios, Icinga and Zabbix do: the status, the\n"
        "readings beyond their limits, then after \"|\" the performance data of all\n"
        "nineteen readings (key=value unit;warn;crit). Exit status: 0 OK, 1 WARNING\n"
        "(beyond lo or hi), 2 CRITICAL (beyond lolo or hihi), 3 UNKNOWN (no port,\n"
        "no answer, device lost, a limits file that cannot be read or makes no\n"
        "sense, a usage error). Numbers are plain decimals, every digit kept.\n"
        "\n"
        "Example:\n"
        "  dvs-ctl -p ttyUSB0 check --samples 5"},
    {Command::Capture, "capture", "FILE", "watch, writing every byte both ways to FILE",
        "Watch as \"watch\" does (the same options, the readings on standard\n"
        "output) and write every byte sent and received to FILE with its time:\n"
        "a line per read or write, \"SECONDS > HEX\" to the module, \"SECONDS < HEX\"\n"
        "from it, after a header of lines starting with \"#\". Lines reach the disk\n"
        "at least once a second. The capture replays as the module with\n"
        "\"-p replay:FILE\" or \"dvs-module-sim --replay FILE\".\n"
        "\n"
        "Example:\n"
        "  dvs-ctl -p ttyUSB0 capture site.cap --duration 60"},
    {Command::Apply, "apply", "PRESET", "bring the module to a preset, step by step",
        "Apply a preset: PRESET is a name looked up in ~/.config/dvs/presets/, then\n"
        "/etc/dvs/presets/, or a file (a path with \"/\" or ending in .json).\n"
        "Each step in order: a set-point (ramped at its rate, else at --rate or\n"
        "DVS_RAMP_RATE, else at once), each value written read back; a pump; a\n"
        "wait. The progress goes to standard error; with --json every step and\n"
        "every value read back is a JSON line on standard output, the last one\n"
        "the result. Stops at once, every device left at the value last read\n"
        "back, when a set-point reads back otherwise (76), the module is lost (74)\n"
        "or silent (75), a wait for a reading runs out (75), an alarm of the\n"
        "alarm severity (lolo, hihi) is raised under the limits of --limits or the\n"
        "panel's limits file (79), or on Ctrl+C or SIGTERM (130). A preset that\n"
        "cannot be read or makes no sense is refused before anything is sent (78).\n"
        "\n"
        "Example:\n"
        "  dvs-ctl -p ttyUSB0 apply start-up"},
    {Command::Presets, "presets", "", "list the presets",
        "List the presets of ~/.config/dvs/presets/ and /etc/dvs/presets/, one a\n"
        "line: name, steps, description, separated by tabs; a file that would be\n"
        "refused is listed with its error. With --json, one object a line.\n"
        "\n"
        "Example:\n"
        "  dvs-ctl presets"},
    {Command::SavePreset, "save-preset", "NAME", "save the module's set-points and pumps as a preset",
        "Read the set-points and the status, and save them as the preset NAME in\n"
        "~/.config/dvs/presets/NAME.json: the four set-points (at --rate, when\n"
        "given), then the four pumps. The module does not report its pumps: a pump\n"
        "counts as on when its drive current reads 1 mA or more. An existing\n"
        "preset is replaced only with --force. NAME is letters, digits, \"_\", \"-\"\n"
        "and \".\" (not first).\n"
        "\n"
        "Example:\n"
        "  dvs-ctl -p ttyUSB0 save-preset bench --description \"as measured\""},
};

// %1 is filled by programDescription with one line per command.
const char kProgramHelp[] =
    "Controls a DVS fibre-optic module over its serial line (115200 8N1),\n"
    "from a script or a test station.\n"
    "\n"
    "Commands:\n"
    "%1\n"
    "DEVICE is laser, probe, pulse or raman. \"dvs-ctl COMMAND --help\" tells more.\n"
    "The port is the one given with -p, else the one in DVS_PORT: a name as\n"
    "\"dvs-ctl ports\" lists it, a device path, tcp://HOST:PORT for a serial\n"
    "device server (ser2net and the like), or replay:FILE for a capture.\n"
    "\n"
    "Exit status: 0 done; 64 bad usage; 69 no such port, or held by another\n"
    "program; 74 device lost or I/O error; 75 no answer after the retries;\n"
    "76 an answer that does not fit (too short, wrong type, verification\n"
    "failed); 77 permission denied; 78 a bad limits or preset file; 79 apply\n"
    "stopped by an alarm; 130 stopped by Ctrl+C or SIGTERM (apply, a ramped\n"
    "set). check exits as a monitoring plugin instead (0 to 3). Errors go to standard error, one line\n"
    "naming the port and the reason; standard output carries only results.\n"
    "\n"
    "Example:\n"
    "  dvs-ctl -p ttyUSB0 set laser 120 && dvs-ctl -p ttyUSB0 pump laser on";

// A linear, case-sensitive exact match. An empty or unknown name gives nullptr, which
// parseCommandLine turns into version, help or a usage error.
const CommandInfo *findCommand(const QString &name)
{
    for (const CommandInfo &c : kCommands) {
        if (name == QLatin1String(c.name))
            return &c;
    }
    return nullptr;
}

QString programDescription()
{
    QString list;
    for (const CommandInfo &c : kCommands) {
        // A command without arguments leaves a trailing space, e.g. "ports ", which trimmed() then
        // removes.
        const QString usage = QStringLiteral("%1 %2").arg(QLatin1String(c.name), QLatin1String(c.arguments));
        // The usage is padded to 20 columns: "set DEVICE MA" (13 characters) gets 7 spaces before
        // its summary. leftJustified does not cut a longer usage, so the summary would follow it
        // directly.
        list += QStringLiteral("  %1%2\n").arg(usage.trimmed().leftJustified(20), QLatin1String(c.summary));
    }
    return QString::fromLatin1(kProgramHelp).arg(list);
}

void printError(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stderr);
    // Flushed at once so the error line is not held back behind later output.
    std::fflush(stderr);
}

int printVersion()
{
    // The version goes to standard output through printResult, so a failed write yields its exit
    // status rather than 0.
    return printResult(
        QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(), QCoreApplication::applicationVersion()));
}

// The last usage error's message, for check's status line.
QString &lastUsageError()
{
    // A function-local static, written by usageError and read by parseCommandLine after
    // parseCommand returns.
    static QString message;
    return message;
}

int usageError(const QString &message)
{
    printError(QStringLiteral("dvs-ctl: %1 (dvs-ctl --help tells more)\n").arg(message));
    // Kept after printing, so check can repeat the same text in its UNKNOWN line.
    lastUsageError() = message;
    return kExitUsage;
}

// The longest time a Qt timer holds (its milliseconds are an int): 24 days.
const double kMaxSeconds = 24 * 24 * 3600;

// Seconds as a positive number ("0.2", "1", "3600") to milliseconds.
bool parseSeconds(const QString &text, int *ms) { return dvs::parseSeconds(text, kMaxSeconds, ms); }

bool parseCount(const QString &text, int minimum, int *out)
{
    // The minimum comes from the caller: 1 for --count and --samples, 0 for --retries.
    return dvs::parseWholeNumber(text, minimum, std::numeric_limits<int>::max(), out);
}

// Every option object lives here, so readers can ask isSet(p.x) and value(p.x) after parsing. Only
// the options added in the constructor are known to the parser, so each reader must match the
// options its command adds.
struct Parser {
    QCommandLineParser parser;
    QCommandLineOption help {{QStringLiteral("h"), QStringLiteral("help")},
        QStringLiteral("This help; after a command, the command's help.")};
    QCommandLineOption port {{QStringLiteral("p"), QStringLiteral("port")},
        QStringLiteral("The port: a name as \"ports\" lists it, a device path, tcp://HOST:PORT or "
                       "replay:FILE (default: $DVS_PORT)."),
        QStringLiteral("NAME")};
    // With a default value, value() returns "1" when --timeout is absent, so parseSeconds always
    // has text to read while isSet stays false.
    QCommandLineOption timeout {QStringLiteral("timeout"),
        QStringLiteral("Seconds to wait for each answer (default 1)."), QStringLiteral("S"), QStringLiteral("1")};
    QCommandLineOption retries {QStringLiteral("retries"),
        QStringLiteral("Times a query is sent again after a time-out (default 2)."), QStringLiteral("N"),
        QStringLiteral("2")};
    QCommandLineOption json {
        QStringLiteral("json"), QStringLiteral("One JSON object per answer or reading, a line each.")};
    QCommandLineOption noVerify {QStringLiteral("no-verify"), QStringLiteral("set: do not read the set-points back.")};
    QCommandLineOption interval {QStringLiteral("interval"),
        QStringLiteral("watch: seconds between status queries (default 1)."), QStringLiteral("S"), QStringLiteral("1")};
    QCommandLineOption count {
        QStringLiteral("count"), QStringLiteral("watch: stop after N readings."), QStringLiteral("N")};
    QCommandLineOption duration {
        QStringLiteral("duration"), QStringLiteral("watch: stop after S seconds."), QStringLiteral("S")};
    QCommandLineOption listen {
        QStringLiteral("listen"), QStringLiteral("watch: send nothing, take every status frame the module sends.")};
    QCommandLineOption csv {QStringLiteral("csv"),
        QStringLiteral("watch: write the readings as CSV to FILE (\"-\": standard output)."), QStringLiteral("FILE")};
    QCommandLineOption alarms {QStringLiteral("alarms"),
        QStringLiteral("watch: print the alarm transitions too (limits as check reads them).")};
    QCommandLineOption limits {QStringLiteral("limits"),
        QStringLiteral(
            "check, watch --alarms, apply: the limits file (default: the panel's, ~/.config/dvs/limits.json)."),
        QStringLiteral("FILE")};
    QCommandLineOption rate {QStringLiteral("rate"),
        QStringLiteral("set, apply: ramp set-points at R mA/s (default: $DVS_RAMP_RATE, else none); "
                       "save-preset: the rate saved with each set-point."),
        QStringLiteral("R")};
    QCommandLineOption description {QStringLiteral("description"),
        QStringLiteral("save-preset: the preset's description."), QStringLiteral("TEXT")};
    QCommandLineOption force {
        QStringLiteral("force"), QStringLiteral("save-preset: replace a preset of the same name.")};
    QCommandLineOption samples {QStringLiteral("samples"), QStringLiteral("check: status frames to read (default 3)."),
        QStringLiteral("N"), QStringLiteral("3")};

    // The options every command takes, and those of `command` (none for the program's own help).
    explicit Parser(const CommandInfo *command)
    {
        // Not addHelpOption(): its --help-all adds Qt's own options, which a console program has no use for.
        parser.addOption(help);
        // Added on both passes, so --version works before and after a command name.
        parser.addVersionOption();
        parser.addOption(port);
        parser.addOption(timeout);
        parser.addOption(retries);
        parser.addOption(json);
        // First pass: only the common options and a generic command argument are known, so parse
        // errors here are ignored and reported in the second pass.
        if (!command) {
            parser.setApplicationDescription(programDescription());
            parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("One of the commands above."),
                QStringLiteral("COMMAND [ARGUMENTS]"));
            return;
        }
        // The command's own help and name replace the program's. The name is the first positional
        // argument, which parseCommand drops with mid(1).
        parser.setApplicationDescription(QString::fromLatin1(command->help));
        parser.addPositionalArgument(QString::fromLatin1(command->name), QString::fromLatin1(command->summary));
        // ports, status, params and presets fall to default and take only the common options. Any
        // other option given to them is a parse error.
        switch (command->command) {
        case Command::Set:
            parser.addPositionalArgument(QStringLiteral("DEVICE"), QStringLiteral("laser, probe, pulse or raman."));
            parser.addPositionalArgument(QStringLiteral("MA"), QStringLiteral("The set-point, whole mA."));
            parser.addOptions({noVerify, rate});
            break;
        case Command::Apply:
            parser.addPositionalArgument(QStringLiteral("PRESET"), QStringLiteral("A preset's name or file."));
            parser.addOptions({rate, limits});
            break;
        case Command::SavePreset:
            parser.addPositionalArgument(QStringLiteral("NAME"), QStringLiteral("The preset's name."));
            parser.addOptions({rate, description, force});
            break;
        case Command::Pump:
            parser.addPositionalArgument(QStringLiteral("DEVICE"), QStringLiteral("laser, probe, pulse or raman."));
            parser.addPositionalArgument(QStringLiteral("on|off"), QStringLiteral("The pump's new state."));
            break;
        case Command::Watch:
            // capture below gets no --csv, --alarms or --limits. readWatchOptions returns before
            // reading those for capture.
            parser.addOptions({interval, count, duration, listen, csv, alarms, limits});
            break;
        case Command::Check:
            parser.addOptions({limits, samples});
            break;
        case Command::Capture:
            parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The capture to write."));
            // The help text of capture says "the same options" as watch, yet only these four are
            // added besides the common ones.
            parser.addOptions({interval, count, duration, listen});
            break;
        default:
            break;
        }
    }

    // "-p", "--port", "--timeout", "--retries", "--rate": the tokens of set's options that take a value.
    QStringList sharedValueTokens() const
    {
        QStringList tokens;
        // Each option's names get a dash prefix by length: "p" becomes "-p", "port" becomes
        // "--port", "rate" becomes "--rate".
        for (const QCommandLineOption *option : {&port, &timeout, &retries, &rate}) {
            for (const QString &name : option->names())
                tokens << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        }
        return tokens;
    }

    // QCommandLineParser names argv[0] as it was typed; the help names the program.
    QString helpText() const
    {
        QString text = parser.helpText();
        const QString typed = QCoreApplication::arguments().value(0);
        // Only the first occurrence is replaced: a usage line naming "./build/dvs-ctl" reads
        // "dvs-ctl" instead.
        if (!typed.isEmpty() && text.contains(typed))
            text.replace(text.indexOf(typed), typed.size(), QCoreApplication::applicationName());
        return text;
    }
};

// No option of ours begins with a digit, yet QCommandLineParser reads "-5"
// as one ("Unknown option '5'"). A token that reads as a negative number and
// is no option's value goes behind "--", as the argument it is, so that the
// set-point's own check refuses it.
QStringList negativeNumbersAsArguments(const QStringList &arguments, const QStringList &valueTokens)
{
    // A hyphen followed by a digit or a dot, e.g. "-5", "-0" or "-.5". "--5" does not match, its
    // second character being a hyphen.
    static const QRegularExpression negative(QStringLiteral("^-[0-9.]"));
    // Once the user has written "--", everything after it is positional already, so the list is
    // left as typed.
    if (arguments.contains(QStringLiteral("--")))
        return arguments;
    QStringList rest, numbers;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &token = arguments.at(i);
        // A token right after one of valueTokens is that option's value. In "--rate -5", "-5"
        // stays with --rate, and parseRate refuses it. Index 0, the program path, is never moved.
        const bool isValue = i > 0 && valueTokens.contains(arguments.at(i - 1));
        (i > 0 && !isValue && negative.match(token).hasMatch() ? numbers : rest) << token;
    }
    // Without a negative number the list is returned unchanged.
    if (numbers.isEmpty())
        return arguments;
    // ["dvs-ctl","set","laser","-5"] becomes ["dvs-ctl","set","laser","--","-5"], so the parser
    // sees "-5" as MA and toInt gives -5, which the range check refuses.
    return rest << QStringLiteral("--") << numbers;
}

// args are the positional arguments after the command name. Fills the fields each command needs
// and returns -1, or the usage status on the first mismatch.
int readCommandArguments(const CommandInfo &command, const QStringList &args, CtlOptions *out)
{
    if (command.command == Command::Capture) {
        // An empty argument, as in capture "", is refused like a missing one.
        if (args.size() != 1 || args.at(0).isEmpty())
            return usageError(QStringLiteral("capture takes one FILE"));
        out->capturePath = args.at(0);
        return -1;
    }
    if (command.command == Command::Apply || command.command == Command::SavePreset) {
        if (args.size() != 1 || args.at(0).isEmpty())
            return usageError(
                QStringLiteral("%1 takes one %2").arg(QLatin1String(command.name), QLatin1String(command.arguments)));
        out->preset = args.at(0);
        QString error;
        // Only save-preset checks the name's form. apply also takes a path or a .json file, so it
        // is not checked here.
        if (command.command == Command::SavePreset && !dvs::isValidPresetName(out->preset, &error))
            return usageError(error);
        return -1;
    }
    // set and pump take exactly two arguments. Every other command left here (ports, status,
    // params, watch, check, presets) takes none.
    const int expected = command.command == Command::Set || command.command == Command::Pump ? 2 : 0;
    if (args.size() != expected) {
        return usageError(
            QStringLiteral("%1 takes %2")
                .arg(QLatin1String(command.name),
                    expected
                        ? QStringLiteral("DEVICE and %1").arg(QString::fromLatin1(command.arguments).section(' ', 1))
                        : QStringLiteral("no arguments")));
    }
    if (expected == 0)
        return -1;
    // The device is read before the second argument, so a wrong device is reported even when the
    // value is wrong too.
    if (!dvs::deviceFromName(args.at(0), &out->device))
        return usageError(QStringLiteral("unknown device \"%1\": laser, probe, pulse or raman").arg(args.at(0)));
    if (command.command == Command::Pump) {
        // Only the exact, lower-case words "on" and "off" are accepted.
        if (args.at(1) != QLatin1String("on") && args.at(1) != QLatin1String("off"))
            return usageError(QStringLiteral("the pump's state is on or off, not \"%1\"").arg(args.at(1)));
        out->pumpOn = args.at(1) == QLatin1String("on");
        return -1;
    }
    const int maximum = dvs::setPointMaximum(out->device);
    bool ok = false;
    // toInt accepts only a whole number, so "12.5" or "abc" leave ok false. With a device maximum
    // of 150, "150" passes and "151" is refused before anything is sent.
    const int ma = args.at(1).toInt(&ok);
    if (!ok || ma < 0 || ma > maximum) {
        return usageError(
            QStringLiteral("the %1 set-point is a whole number of mA from 0 to %2, not \"%3\"; nothing sent")
                .arg(dvs::deviceName(out->device))
                .arg(maximum)
                .arg(args.at(1)));
    }
    out->milliamps = quint16(ma);
    return -1;
}

// More frames than a check needs to be sure; a monitoring system waits for its answer.
const int kMaxSamples = 100;

int readLimitsOption(const Parser &p, CtlOptions *out)
{
    // value() is empty when --limits is absent, which leaves the choice of file to the command.
    // Only an explicit empty name, as in --limits "", is an error.
    out->limitsPath = p.parser.value(p.limits);
    if (p.parser.isSet(p.limits) && out->limitsPath.isEmpty())
        return usageError(QStringLiteral("--limits takes a file name"));
    return -1;
}

int readWatchOptions(const Parser &p, CtlOptions *out)
{
    const QCommandLineParser &parser = p.parser;
    // --interval has the default "1", so it is always parsed, giving 1000 ms when absent.
    if (!parseSeconds(parser.value(p.interval), &out->intervalMs))
        return usageError(QStringLiteral("--interval takes a positive number of seconds, at most 24 days"));
    if (parser.isSet(p.count) && !parseCount(parser.value(p.count), 1, &out->count))
        return usageError(QStringLiteral("--count takes a positive whole number"));
    if (parser.isSet(p.duration) && !parseSeconds(parser.value(p.duration), &out->durationMs))
        return usageError(QStringLiteral("--duration takes a positive number of seconds, at most 24 days"));
    out->listen = parser.isSet(p.listen);
    // isSet is true only for an --interval typed by the user, not for its default, so plain
    // --listen passes.
    if (out->listen && parser.isSet(p.interval))
        return usageError(QStringLiteral("--listen sends no queries: --interval does not go with it"));
    // capture stops here: its parser has no --csv, --alarms or --limits.
    if (out->command == Command::Capture)
        return -1;
    out->csvPath = parser.value(p.csv);
    if (parser.isSet(p.csv) && out->csvPath.isEmpty())
        return usageError(QStringLiteral("--csv takes a file name, or - for standard output"));
    // Both would write to standard output and mix their lines.
    if (out->csvPath == QLatin1String("-") && out->json)
        return usageError(QStringLiteral("--csv - and --json both want standard output"));
    out->alarms = parser.isSet(p.alarms);
    if (out->csvPath == QLatin1String("-") && out->alarms)
        return usageError(QStringLiteral("--csv - and --alarms both want standard output"));
    // watch uses limits only to judge alarms, so --limits alone is refused before readLimitsOption
    // stores the path.
    if (parser.isSet(p.limits) && !out->alarms)
        return usageError(QStringLiteral("--limits goes with --alarms"));
    return readLimitsOption(p, out);
}

// A rate in mA/s: 0 (no ramp), or from the slowest to the fastest a preset takes.
bool parseRate(const QString &text, double *out)
{
    bool ok = false;
    const double r = text.toDouble(&ok);
    if (!ok || !std::isfinite(r) || (r != 0 && (r < dvs::kPresetMinRate || r > dvs::kPresetMaxRate)))
        return false;
    *out = r;
    return true;
}

int readRateOption(const Parser &p, CtlOptions *out)
{
    // The maximum is formatted with no decimals, and the minimum with the default number format.
    const QString bounds =
        QStringLiteral("0 (none) or %1 to %2 mA/s").arg(dvs::kPresetMinRate).arg(dvs::kPresetMaxRate, 0, 'f', 0);
    double rate = 0;
    // An explicit --rate wins over DVS_RAMP_RATE. When neither is given, out->rate stays unset.
    if (p.parser.isSet(p.rate)) {
        if (!parseRate(p.parser.value(p.rate), &rate))
            return usageError(QStringLiteral("--rate takes %1, not \"%2\"").arg(bounds, p.parser.value(p.rate)));
        out->rate = rate;
    } else if (out->command != Command::SavePreset && qEnvironmentVariableIsSet("DVS_RAMP_RATE")) {
        // A site's default for the commands that write; a saved preset says its own rates only when asked.
        const QString text = qEnvironmentVariable("DVS_RAMP_RATE");
        if (!parseRate(text, &rate))
            return usageError(QStringLiteral("DVS_RAMP_RATE is %1, not \"%2\"").arg(bounds, text));
        out->rate = rate;
    }
    // Only a positive rate conflicts with --no-verify, whether it came from --rate or
    // DVS_RAMP_RATE. Rate 0 with --no-verify is accepted. This relies on out->verify, which
    // parseCommand sets before running this reader.
    if (out->command == Command::Set && !out->verify && out->rate && *out->rate > 0)
        return usageError(
            QStringLiteral("a ramp (--rate or DVS_RAMP_RATE) reads every step back: --no-verify does not go with it"));
    return -1;
}

int readPresetOptions(const Parser &p, CtlOptions *out)
{
    // apply reads only the limits file. The rate is read earlier in the chain.
    if (out->command == Command::Apply)
        return readLimitsOption(p, out);
    if (out->command == Command::SavePreset) {
        // value() is empty when --description is absent.
        out->description = p.parser.value(p.description);
        out->replace = p.parser.isSet(p.force);
    }
    return -1;
}

int readCheckOptions(const Parser &p, CtlOptions *out)
{
    // --samples defaults to "3". A value outside 1 to kMaxSamples, e.g. "0" or "101", is refused.
    if (!parseCount(p.parser.value(p.samples), 1, &out->samples) || out->samples > kMaxSamples)
        return usageError(QStringLiteral("--samples takes a whole number from 1 to %1").arg(kMaxSamples));
    return readLimitsOption(p, out);
}

int parseCommand(const CommandInfo *command, const QStringList &arguments, CtlOptions *out)
{
    Parser p(command);
    QCommandLineParser &parser = p.parser;
    // Negative numbers are moved only for set, the one command with a numeric argument. Every
    // other command parses arguments as typed.
    const bool parsed = parser.parse(
        command->command == Command::Set ? negativeNumbersAsArguments(arguments, p.sharedValueTokens()) : arguments);
    // Help and version are answered before any parse error is reported. printResult's status is 0
    // or more, so the command does not run.
    if (parser.isSet(QStringLiteral("help")))
        return printResult(p.helpText());
    if (parser.isSet(QStringLiteral("version")))
        return printVersion();
    if (!parsed)
        return usageError(parser.errorText());

    out->command = command->command;
    out->json = parser.isSet(p.json);
    // --timeout defaults to "1", i.e. 1000 ms.
    if (!parseSeconds(parser.value(p.timeout), &out->timeoutMs))
        return usageError(QStringLiteral("--timeout takes a positive number of seconds, at most 24 days"));
    // 0 retries is allowed: a query that times out is not sent again.
    if (!parseCount(parser.value(p.retries), 0, &out->retries))
        return usageError(QStringLiteral("--retries takes a whole number, 0 or more"));
    // Only set can turn verification off. Every other command keeps it true.
    out->verify = command->command != Command::Set || !parser.isSet(p.noVerify);

    // positionalArguments() begins with the command name, which mid(1) drops.
    int status = readCommandArguments(*command, parser.positionalArguments().mid(1), out);
    // Each reader runs only while status is still -1, so the first usage error stops the chain.
    // readRateOption must come after out->verify and out->command are set.
    if (status < 0 && (command->command == Command::Watch || command->command == Command::Capture))
        status = readWatchOptions(p, out);
    if (status < 0 && command->command == Command::Check)
        status = readCheckOptions(p, out);
    if (status < 0 &&
        (command->command == Command::Set || command->command == Command::Apply ||
            command->command == Command::SavePreset))
        status = readRateOption(p, out);
    if (status < 0 && (command->command == Command::Apply || command->command == Command::SavePreset))
        status = readPresetOptions(p, out);
    // A status of 0 or more is final: a usage error or an exit status from printed help.
    if (status >= 0)
        return status;

    // The port is resolved last, so any other usage error is reported before a missing port. ports
    // and presets need no port.
    if (command->command != Command::Ports && command->command != Command::Presets) {
        // An explicit -p wins over DVS_PORT. An empty -p "" is not replaced by the environment and
        // ends in the error below.
        out->port = parser.isSet(p.port) ? parser.value(p.port) : qEnvironmentVariable("DVS_PORT");
        if (out->port.isEmpty())
            return usageError(QStringLiteral("no port: give -p NAME or set DVS_PORT"));
    }
    return -1;
}

} // namespace

int parseCommandLine(const QStringList &arguments, CtlOptions *out)
{
    // First pass: only the command. Options of a command are unknown here,
    // so errors wait for the second pass.
    const CommandInfo *command = nullptr;
    {
        // A Parser with no command knows only the common options, enough to find the command name
        // and answer --help or --version.
        Parser first(nullptr);
        // The parse result is ignored, because the command's own options are unknown here.
        first.parser.parse(arguments);
        // value(0) gives an empty string when there is no positional argument, which is reported
        // as "no command given".
        const QString name = first.parser.positionalArguments().value(0);
        command = findCommand(name);
        if (!command) {
            // Version is checked before help, and both only when no command was found. "status
            // --help" shows the command's help in the second pass instead.
            if (first.parser.isSet(QStringLiteral("version")))
                return printVersion();
            if (first.parser.isSet(QStringLiteral("help")))
                return printResult(first.helpText());
            if (name.isEmpty())
                return usageError(QStringLiteral("no command given"));
            return usageError(QStringLiteral("unknown command \"%1\"").arg(name));
        }
    }

    // Parses the whole list again, this time with the command's options.
    const int status = parseCommand(command, arguments, out);
    // Only usage errors are rewritten for check. Help, version and every other status pass through
    // unchanged. The error line has already been printed on standard error by usageError.
    if (status == kExitUsage && command->command == Command::Check) {
        // A monitoring plugin: every unknown is 3 with its status line.
        std::fputs(checkUnknown(QStringLiteral("usage: %1").arg(lastUsageError())).line.toUtf8().constData(), stdout);
        std::fflush(stdout);
        // The plugin status replaces kExitUsage, keeping check's exit status within the plugin
        // range of 0 to 3.
        return kPluginUnknown;
    }
    return status;
}

} // namespace ctl
