/*
 * Turns the bridge's argv and an INI configuration file into a BridgeOptions, or into an exit
 * status after printing the help, the version or an error. parseBridgeCommandLine drives it.
 * Parser declares the options, and fileKeys lists which of them the file may hold. checkConfigFile
 * vets the file before QSettings reads it. A lookup then takes each value from the command line
 * first, then from the port's own section, then from the file's common keys. Checks run in a fixed
 * order and the first failure decides the status; -1 from the helpers and the entry point means
 * "carry on".
 */
#include "bridge/options.h"

#include "bridge/exitstatus.h"
#include "bridge/metricsserver.h"
#include "console/programoptions.h"
#include "device/regularfile.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QSettings>
#include <QUrl>

#include <cmath>
#include <cstdio>
#include <functional>
#include <utility>

namespace dvs {

namespace {

// Given to QCommandLineParser as the application description, so --help prints it above the option
// list. Its paragraph on sections and precedence describes what the fileKey and value lambdas in
// parseBridgeCommandLine do.
const char kDescription[] = "Publishes a DVS module's readings to an MQTT 5 broker and takes remote\n"
                            "commands from it: one bridge per module (serial port), under the topics\n"
                            "dvs/SITE/MODULE/ (status, meta, readings, setpoints, alarms, cmd/...).\n"
                            "\n"
                            "Every option can also be given in the configuration file (INI, a key per\n"
                            "option without the dashes, e.g. broker=mqtts://broker.example:8883,\n"
                            "commands=true); keys in a section named after the port ([ttyUSB0]) win\n"
                            "over the common ones, the command line over both.\n"
                            "\n"
                            "Plain mqtt:// is taken only to the loopback unless --insecure is given;\n"
                            "with mqtts:// the broker's certificate is verified against --ca (else\n"
                            "the system's authorities).\n"
                            "The credentials file holds \"user:password\" on its first line and must not\n"
                            "be readable by others. Remote commands (cmd/set, cmd/pump, cmd/apply,\n"
                            "cmd/stop) are refused unless --commands is given; values beyond a device's\n"
                            "maximum are refused. cmd/apply names a preset of the --presets folder.\n"
                            "\n"
                            "While the broker is away the bridge keeps reading the module and keeps up\n"
                            "to --queue readings messages and as many alarm transitions, sent in order\n"
                            "once it is back (the oldest are dropped beyond that, and their number\n"
                            "published on .../dropped).\n"
                            "\n"
                            "SIGHUP (systemctl reload) reads the limits file again; the other settings\n"
                            "take a restart.\n"
                            "\n"
                            "With --metrics the bridge serves its readings, alarms and counters to\n"
                            "Prometheus at http://ADDRESS:PORT/metrics (docs/metrics.md).\n"
                            "\n"
                            "Exit status: 0 stopped by SIGTERM or Ctrl+C; 64 bad usage; 76 the broker's\n"
                            "certificate does not verify; 77 the broker refused the user name, the\n"
                            "password or the client certificate, or a file cannot be read; 78 a\n"
                            "configuration file is missing, readable by others or holds an unknown key,\n"
                            "or the limits file cannot be read or makes no sense; 69 the metrics'\n"
                            "address cannot be listened on.\n"
                            "\n"
                            "Example:\n"
                            "  dvs-bridge --port ttyUSB0 --broker mqtts://broker.example --site plant1 --module m07";

// Lets every caller end with a single "return usage(...)": it prints the message and a hint to
// stderr and yields kExitUsage.
int usage(const QString &message)
{
    printText(stderr, QStringLiteral("dvs-bridge: %1\nTry \"dvs-bridge --help\".\n").arg(message));
    return kExitUsage;
}

// The longest --rate, --interval or --timeout.
constexpr double kMaxSeconds = 3600;

// The options; the configuration file's keys are their long names.
struct Parser {
    // Built fresh on each parseBridgeCommandLine call; the option members below must outlive it,
    // since isSet and value look them up by these objects.
    QCommandLineParser parser;
    // Two names, so both -h and --help work; help, version and config are left out of fileKeys, so
    // the file can hold none of them.
    const QCommandLineOption help {{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help.")};
    const QCommandLineOption version {QStringLiteral("version"), QStringLiteral("Show the version.")};
    // Every option's last name doubles as its INI key, so renaming an option also renames its
    // configuration key.
    const QCommandLineOption port {QStringLiteral("port"),
        QStringLiteral("The module's serial port: a name (ttyUSB0) or a path."), QStringLiteral("PORT")};
    const QCommandLineOption broker {QStringLiteral("broker"),
        QStringLiteral("The broker: mqtt://HOST[:PORT] (1883) or mqtts://HOST[:PORT] (8883)."), QStringLiteral("URL")};
    const QCommandLineOption site {
        QStringLiteral("site"), QStringLiteral("The site's name in the topics."), QStringLiteral("SITE")};
    const QCommandLineOption module {
        QStringLiteral("module"), QStringLiteral("The module's name in the topics."), QStringLiteral("ID")};
    // Not a file key: a configuration file cannot name another one.
    const QCommandLineOption config {QStringLiteral("config"),
        QStringLiteral("The configuration file (default %1).").arg(QLatin1String(kDefaultConfigFile)),
        QStringLiteral("FILE")};
    const QCommandLineOption credentials {QStringLiteral("credentials"),
        QStringLiteral("File with \"user:password\" for the broker (not readable by others)."), QStringLiteral("FILE")};
    const QCommandLineOption ca {QStringLiteral("ca"),
        QStringLiteral("CA certificate that the broker's certificate must verify against."), QStringLiteral("FILE")};
    const QCommandLineOption cert {
        QStringLiteral("cert"), QStringLiteral("The bridge's own client certificate (PEM)."), QStringLiteral("FILE")};
    const QCommandLineOption key {
        QStringLiteral("key"), QStringLiteral("The client certificate's private key (PEM)."), QStringLiteral("FILE")};
    const QCommandLineOption limits {QStringLiteral("limits"),
        QStringLiteral("The alarm limits, published on alarms and alarms/active (default: the panel's, "
                       "~/.config/dvs/limits.json)."),
        QStringLiteral("FILE")};
    const QCommandLineOption journal {QStringLiteral("journal"),
        QStringLiteral("Folder of the journal of the alarms and the remote commands, a CSV file a day "
                       "(default ~/.local/share/dvs/journal)."),
        QStringLiteral("DIR")};
    const QCommandLineOption presets {QStringLiteral("presets"),
        QStringLiteral("Folder of the presets that cmd/apply names (default %1).")
            .arg(QLatin1String(kDefaultPresetsFolder)),
        QStringLiteral("DIR")};
    const QCommandLineOption rampRate {QStringLiteral("ramp-rate"),
        QStringLiteral("mA/s at which a preset's set-point that names no rate is ramped (default 0: written at "
                       "once)."),
        QStringLiteral("R")};
    // Takes "full" as well as seconds; readNumbers maps "full" to rateMs 0.
    const QCommandLineOption rate {QStringLiteral("rate"),
        QStringLiteral("Seconds between readings messages, each with the latest values and every "
                       "reading's minimum and maximum since the last; \"full\": a message per "
                       "frame (default 1)."),
        QStringLiteral("S|full")};
    const QCommandLineOption interval {
        QStringLiteral("interval"), QStringLiteral("Seconds between status queries (default 1)."), QStringLiteral("S")};
    // Declared without a value name, so it is a switch; on the command line it can only turn the
    // setting on, while in the file it goes through parseSwitch.
    const QCommandLineOption listen {QStringLiteral("listen"),
        QStringLiteral("Query nothing but the set-points; take every status frame the module sends.")};
    const QCommandLineOption commands {QStringLiteral("commands"),
        QStringLiteral("Carry out remote commands (cmd/set, cmd/pump, cmd/apply, cmd/stop).")};
    const QCommandLineOption alarmCommands {QStringLiteral("alarm-commands"),
        QStringLiteral("Take remote actions on the alarms (cmd/ack, cmd/shelve, cmd/reset).")};
    const QCommandLineOption insecure {
        QStringLiteral("insecure"), QStringLiteral("Allow plain mqtt:// to a broker beyond the loopback.")};
    const QCommandLineOption queue {QStringLiteral("queue"),
        QStringLiteral("Readings messages kept while the broker is away, and as many alarm transitions "
                       "(default 3600, at most 100000: about 150 MB)."),
        QStringLiteral("N")};
    const QCommandLineOption chatterLimit {QStringLiteral("chatter-limit"),
        QStringLiteral("Changes of an alarm within a minute beyond which it is chattering and summed up once a "
                       "minute (default 10; 0: every change told)."),
        QStringLiteral("N")};
    const QCommandLineOption timeout {QStringLiteral("timeout"),
        QStringLiteral("Seconds to wait for each answer of the module (default 1)."), QStringLiteral("S")};
    const QCommandLineOption retries {
        QStringLiteral("retries"), QStringLiteral("Times a query is sent again (default 2)."), QStringLiteral("N")};
    const QCommandLineOption metrics {QStringLiteral("metrics"),
        QStringLiteral("Serve Prometheus metrics at http://ADDR/metrics: a PORT alone (on 127.0.0.1) or "
                       "ADDRESS:PORT (default: none)."),
        QStringLiteral("ADDR")};
    const QCommandLineOption commandWait {QStringLiteral("command-wait"),
        QStringLiteral("Seconds a remote command may wait for the module before it is refused as expired; "
                       "a command's MQTT message expiry, when sooner, counts instead (default 5)."),
        QStringLiteral("S")};

    // Every option must be added here, or parse reports it as unknown; a new option that may also
    // come from the file must be listed in fileKeys too.
    Parser()
    {
        parser.setApplicationDescription(QString::fromLatin1(kDescription));
        // Makes -port mean --port. -h still works because "h" is itself a name of the help option.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOptions({help, version, port, broker, site, module, config, credentials, ca, cert, key, limits,
            journal, presets, rampRate, rate, interval, listen, commands, alarmCommands, insecure, queue, chatterLimit,
            timeout, retries, metrics, commandWait});
    }

    // The keys the configuration file may hold.
    QStringList fileKeys() const
    {
        QStringList keys;
        // names().constLast() is the long name, e.g. "ramp-rate". This list is what unknownIniKey
        // checks the file against.
        for (const QCommandLineOption *o : {&port, &broker, &site, &module, &credentials, &ca, &cert, &key, &limits,
                 &journal, &presets, &rampRate, &rate, &interval, &listen, &commands, &alarmCommands, &insecure, &queue,
                 &chatterLimit, &timeout, &retries, &metrics, &commandWait})
            keys << o->names().constLast();
        return keys;
    }
};

// The configuration file: it must exist when named, be readable, and hold
// no key that names no option. -1 when it may be read.
int checkConfigFile(const Parser &p, BridgeOptions *out)
{
    // Without --config the default path is used, and it need not exist: a missing default simply
    // leaves QSettings with nothing to read.
    out->configFile = p.parser.isSet(p.config) ? p.parser.value(p.config) : QString::fromLatin1(kDefaultConfigFile);
    const QFileInfo info(out->configFile);
    // Only a file the user named has to exist.
    if (p.parser.isSet(p.config) && !info.exists()) {
        printText(stderr, QStringLiteral("dvs-bridge: %1: no such configuration file\n").arg(out->configFile));
        return kExitConfig;
    }
    // An unreadable file is a permission failure (kExitNoPermission), unlike a missing or
    // malformed one (kExitConfig).
    if (info.exists() && !info.isReadable()) {
        printText(stderr, QStringLiteral("dvs-bridge: %1: cannot read the configuration file\n").arg(out->configFile));
        return kExitNoPermission;
    }
    // /dev/null is the usual way to say "no configuration file" and reads empty.
    QString configProblem;
    // The file must be a regular file of at most 1 << 20 = 1048576 bytes. canonicalFilePath
    // resolves links, so a symlink to /dev/null, which is a character device, is also let through.
    if (info.exists() && info.canonicalFilePath() != QLatin1String("/dev/null") &&
        !isRegularFile(out->configFile, 1 << 20, &configProblem)) {
        printText(stderr, QStringLiteral("dvs-bridge: %1: %2\n").arg(out->configFile, configProblem));
        return kExitConfig;
    }
    const QStringList known = p.fileKeys();
    // Any key outside fileKeys stops the bridge, and the message lists every allowed key so a
    // misspelling can be spotted.
    if (const QString unknown = unknownIniKey(out->configFile, known); !unknown.isEmpty()) {
        printText(stderr,
            QStringLiteral("dvs-bridge: %1 (the keys are the options' names: %2)\n")
                .arg(unknown, known.join(QStringLiteral(", "))));
        return kExitConfig;
    }
    // -1 means the file may be read; the caller tests status >= 0.
    return -1;
}

// A CA, certificate or key named must be a file the bridge can read.
int checkTlsFiles(const BridgeOptions &o)
{
    // Checked in the order CA, certificate, key; the first bad one decides the status.
    for (const auto &[file, what] : {std::pair {&o.caFile, "CA file (--ca)"},
             {&o.certFile, "client certificate (--cert)"}, {&o.keyFile, "key (--key)"}}) {
        // An empty path means the file was not given.
        if (file->isEmpty())
            continue;
        const QFileInfo info(*file);
        // A missing file is a configuration error.
        if (!info.exists()) {
            printText(stderr, QStringLiteral("dvs-bridge: %1: no such %2\n").arg(*file, QLatin1String(what)));
            return kExitConfig;
        }
        // A path that exists but is a directory or cannot be read is a permission error instead.
        if (!info.isFile() || !info.isReadable()) {
            printText(stderr, QStringLiteral("dvs-bridge: %1: cannot read the %2\n").arg(*file, QLatin1String(what)));
            return kExitNoPermission;
        }
    }
    return -1;
}

// The numbers: rate, interval, timeout, queue, chatter limit, retries, command-wait, ramp rate.
int readNumbers(const std::function<QString(const QCommandLineOption &)> &value, const Parser &p, BridgeOptions *out)
{
    // `value` is the lookup from parseBridgeCommandLine, so every number follows the same
    // command-line, section, common-key precedence. An empty result means no source gave the
    // option, and the BridgeOptions default stays. "full" must match exactly; it sets rateMs 0, a
    // message per frame.
    const QString rateText = value(p.rate);
    if (rateText == QLatin1String("full"))
        out->rateMs = 0;
    else if (!rateText.isEmpty() && !parseSeconds(rateText, kMaxSeconds, &out->rateMs))
        return usage(QStringLiteral("--rate takes a number of seconds or \"full\""));
    // Each duration is bounded by kMaxSeconds (3600) and stored in milliseconds in the field
    // passed.
    if (!value(p.interval).isEmpty() && !parseSeconds(value(p.interval), kMaxSeconds, &out->intervalMs))
        return usage(QStringLiteral("--interval takes a number of seconds"));
    if (!value(p.timeout).isEmpty() && !parseSeconds(value(p.timeout), kMaxSeconds, &out->timeoutMs))
        return usage(QStringLiteral("--timeout takes a number of seconds"));
    if (!value(p.commandWait).isEmpty() && !parseSeconds(value(p.commandWait), kMaxSeconds, &out->commandWaitMs))
        return usage(QStringLiteral("--command-wait takes a number of seconds"));
    // 1 to kMaxQueue. The hint's size comes from integer arithmetic at 1.5 kB a message: 100000 *
    // 3 / 2 / 1000 = 150, printed as "about 150 MB".
    if (!value(p.queue).isEmpty() && !parseWholeNumber(value(p.queue), 1, kMaxQueue, &out->queueLimit))
        return usage(QStringLiteral("--queue takes a whole number from 1 to %1 (a readings message takes about "
                                    "1.5 kB: %1 of them about %2 MB)")
                         .arg(kMaxQueue)
                         .arg(kMaxQueue * 3 / 2 / 1000));
    // 0 is allowed: every change of an alarm is told.
    if (!value(p.chatterLimit).isEmpty() && !parseWholeNumber(value(p.chatterLimit), 0, 10000, &out->chatterLimit))
        return usage(QStringLiteral("--chatter-limit takes a whole number from 0 to 10000"));
    if (!value(p.retries).isEmpty() && !parseWholeNumber(value(p.retries), 0, 100, &out->retries))
        return usage(QStringLiteral("--retries takes a whole number from 0 to 100"));
    if (const QString text = value(p.rampRate); !text.isEmpty()) {
        bool ok = false;
        const double r = text.toDouble(&ok);
        // isfinite is needed because a NaN fails both r < 0 and r > kMaxRampRate and would
        // otherwise pass the range check. The accepted range is 0 to 10000 inclusive.
        if (!ok || !std::isfinite(r) || r < 0 || r > kMaxRampRate)
            return usage(QStringLiteral("--ramp-rate takes mA/s from 0 to %1").arg(kMaxRampRate));
        out->rampRate = r;
    }
    return -1;
}

} // namespace

bool parseBrokerUrl(const QString &text, BrokerAddress *out, QString *error)
{
    // StrictMode makes QUrl mark malformed text invalid rather than tolerate it.
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("mqtt") && scheme != QLatin1String("mqtts")) ||
        url.host().isEmpty() || !(url.path().isEmpty() || url.path() == QLatin1String("/")) ||
        !url.userInfo().isEmpty()) {
        *error = QStringLiteral("the broker must read mqtt://HOST[:PORT] or mqtts://HOST[:PORT], not \"%1\"").arg(text);
        return false;
    }
    out->tls = scheme == QLatin1String("mqtts");
    out->host = url.host();
    out->port = url.port(out->tls ? 8883 : 1883);
    return true;
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || host == QLatin1String("::1"))
        return true;
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4 || parts.first() != QLatin1String("127"))
        return false;
    for (const QString &p : parts) {
        bool ok = false;
        const int n = p.toInt(&ok);
        if (!ok || n < 0 || n > 255)
            return false;
    }
    return true;
}

bool isTopicLevel(const QString &name)
{
    // '/' would add a topic level, while '+' and '#' are MQTT wildcards; NUL is excluded as well.
    // "plant1" passes; "" and "a/b" do not.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('+')) &&
        !name.contains(QLatin1Char('#')) && !name.contains(QChar(0));
}

int parseBridgeCommandLine(const QStringList &arguments, BridgeOptions *out)
{
    Parser p;
    const QCommandLineParser &parser = p.parser;
    // parse, not process, so a bad argument returns a usage status instead of ending the program
    // inside Qt.
    if (!p.parser.parse(arguments))
        return usage(parser.errorText());
    // Help is handled before every other check, so --help works even alongside bad options; it
    // returns kExitOk, not -1, so the bridge does not run.
    if (parser.isSet(p.help)) {
        printText(stdout, parser.helpText());
        return kExitOk;
    }
    if (parser.isSet(p.version))
        return printVersion();
    // The bridge takes no positional arguments; only the first extra one is named.
    if (!parser.positionalArguments().isEmpty())
        return usage(QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first()));
    // Must come before anything else reads the file, and it fills out->configFile, which the later
    // usage messages cite.
    if (const int status = checkConfigFile(p, out); status >= 0)
        return status;

    // QSettings maps a key k in section [S] to "S/k", which is what fileKey builds.
    QSettings file(out->configFile, QSettings::IniFormat);
    // A section named after the port's last part ([ttyUSB0], or
    // [usb-FTDI_..._A12345-if00-port0] for serial/by-id/usb-FTDI_..._A12345-if00-port0)
    // gives that port's bridge its own keys (its module's name, above all)
    // over the file's common ones.
    const QString section =
        QFileInfo(parser.value(p.port).isEmpty() ? file.value(QStringLiteral("port")).toString() : parser.value(p.port))
            .fileName();
    // For the option module with port ttyUSB0, this gives "ttyUSB0/module" when that section holds
    // the key, else the common "module".
    const auto fileKey = [&](const QCommandLineOption &o) {
        const QString name = o.names().constLast();
        const QString own = section + QLatin1Char('/') + name;
        return !section.isEmpty() && file.contains(own) ? own : name;
    };
    // A key absent from the file yields an empty string, which callers read as "not given".
    const auto value = [&](const QCommandLineOption &o) {
        return parser.isSet(o) ? parser.value(o) : file.value(fileKey(o)).toString();
    };
    // Returns false only for a file value that parseSwitch refuses. A switch absent everywhere
    // leaves *target at its default, and the command line can turn one on but never off.
    const auto flag = [&](const QCommandLineOption &o, bool *target) {
        if (parser.isSet(o)) {
            *target = true;
            return true;
        }
        return !file.contains(fileKey(o)) || parseSwitch(file.value(fileKey(o)).toString(), target);
    };

    out->port = value(p.port);
    out->site = value(p.site);
    out->module = value(p.module);
    out->credentialsFile = value(p.credentials);
    out->caFile = value(p.ca);
    out->certFile = value(p.cert);
    out->keyFile = value(p.key);
    out->limitsFile = value(p.limits);
    out->journalFolder = value(p.journal);
    // An empty value keeps kDefaultPresetsFolder instead of clearing it.
    if (!value(p.presets).isEmpty())
        out->presetsFolder = value(p.presets);
    // Checked in the order port, broker, site, module; only the first missing one is reported.
    for (const auto &[o, name] :
        {std::pair {&p.port, "--port"}, {&p.broker, "--broker"}, {&p.site, "--site"}, {&p.module, "--module"}}) {
        if (value(*o).isEmpty())
            return usage(QStringLiteral("%1 is missing (on the command line or in %2)")
                             .arg(QLatin1String(name), out->configFile));
    }
    QString error;
    // Parsed only after the presence check, so a missing broker is reported as missing rather than
    // as a malformed URL.
    if (!parseBrokerUrl(value(p.broker), &out->broker, &error))
        return usage(error);
    if (!isTopicLevel(out->site) || !isTopicLevel(out->module))
        return usage(QStringLiteral("the site and the module must be names without '/', '+' or '#'"));
    // Must come before the loopback check, which reads out->insecure. The || stops at the first
    // bad switch, so the message names all four.
    if (!flag(p.listen, &out->listen) || !flag(p.commands, &out->commands) ||
        !flag(p.alarmCommands, &out->alarmCommands) || !flag(p.insecure, &out->insecure))
        return usage(QStringLiteral("%1: listen, commands, alarm-commands and insecure take true or false")
                         .arg(out->configFile));
    if (!out->broker.tls && !out->insecure && !isLoopbackHost(out->broker.host))
        return usage(
            QStringLiteral("plain mqtt:// only to the loopback: use mqtts:// (or --insecure on a network you trust)"));
    // A key given without a certificate is caught by the next check instead.
    if ((!out->certFile.isEmpty() || !out->caFile.isEmpty()) && !out->broker.tls)
        return usage(QStringLiteral("--ca and --cert go with mqtts://"));
    if (out->certFile.isEmpty() != out->keyFile.isEmpty())
        return usage(QStringLiteral("--cert and --key go together"));
    // Runs after the pairing rules, so the file system is only consulted for a coherent
    // combination.
    if (const int status = checkTlsFiles(*out); status >= 0)
        return status;
    if (const int status = readNumbers(value, p, out); status >= 0)
        return status;
    out->metrics = value(p.metrics);
    QHostAddress metricsAddress;
    quint16 metricsPort = 0;
    QString metricsError;
    // The parsed address and port serve only as a check here; out->metrics keeps the text as
    // given.
    if (!out->metrics.isEmpty() && !parseListenAddress(out->metrics, &metricsAddress, &metricsPort, &metricsError))
        return usage(metricsError);
    // -1 tells the caller to start the bridge with *out filled.
    return -1;
}

} // namespace dvs
