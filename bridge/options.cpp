#include "bridge/options.h"

#include "bridge/exitstatus.h"
#include "bridge/metricsserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QUrl>

#include <cstdio>

namespace dvs {

namespace {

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
                            "be readable by others. Remote commands (cmd/set, cmd/pump) are refused\n"
                            "unless --commands is given; values beyond a device's maximum are refused.\n"
                            "\n"
                            "While the broker is away the bridge keeps reading the module and keeps up\n"
                            "to --queue readings messages, sent in order once it is back (the oldest\n"
                            "are dropped beyond that, and their number published on .../dropped).\n"
                            "\n"
                            "With --metrics the bridge serves its readings, alarms and counters to\n"
                            "Prometheus at http://ADDRESS:PORT/metrics (docs/metrics.md).\n"
                            "\n"
                            "Exit status: 0 stopped by SIGTERM or Ctrl+C; 64 bad usage; 76 the broker's\n"
                            "certificate is not signed by the CA; 77 the broker refused the user name,\n"
                            "the password or the client certificate, or a file cannot be read; 78 a\n"
                            "configuration file is missing or readable by others, or the limits file\n"
                            "cannot be read or makes no sense; 69 the metrics' address cannot be\n"
                            "listened on.\n"
                            "\n"
                            "Example:\n"
                            "  dvs-bridge --port ttyUSB0 --broker mqtts://broker.example --site plant1 --module m07";

void print(FILE *stream, const QString &text)
{
    std::fputs(text.toUtf8().constData(), stream);
    std::fflush(stream);
}

int usage(const QString &message)
{
    print(stderr, QStringLiteral("dvs-bridge: %1\nTry \"dvs-bridge --help\".\n").arg(message));
    return kExitUsage;
}

// Seconds as the command line gives them ("1", "0.2"); false unless positive.
bool parseSeconds(const QString &text, int *ms)
{
    bool ok = false;
    const double s = text.toDouble(&ok);
    if (!ok || s <= 0 || s > 3600)
        return false;
    *ms = qMax(1, int(s * 1000 + 0.5));
    return true;
}

bool parseBool(const QString &text, bool *out)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("true") || t == QLatin1String("yes") || t == QLatin1String("on") ||
        t == QLatin1String("1")) {
        *out = true;
        return true;
    }
    if (t == QLatin1String("false") || t == QLatin1String("no") || t == QLatin1String("off") ||
        t == QLatin1String("0")) {
        *out = false;
        return true;
    }
    return false;
}

} // namespace

bool parseBrokerUrl(const QString &text, BrokerAddress *out, QString *error)
{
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
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('+')) &&
        !name.contains(QLatin1Char('#')) && !name.contains(QChar(0));
}

int parseBridgeCommandLine(const QStringList &arguments, BridgeOptions *out)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(kDescription));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Show the version."));
    const QCommandLineOption port(QStringLiteral("port"),
        QStringLiteral("The module's serial port: a name (ttyUSB0) or a path."), QStringLiteral("PORT"));
    const QCommandLineOption broker(QStringLiteral("broker"),
        QStringLiteral("The broker: mqtt://HOST[:PORT] (1883) or mqtts://HOST[:PORT] (8883)."), QStringLiteral("URL"));
    const QCommandLineOption site(
        QStringLiteral("site"), QStringLiteral("The site's name in the topics."), QStringLiteral("SITE"));
    const QCommandLineOption module(
        QStringLiteral("module"), QStringLiteral("The module's name in the topics."), QStringLiteral("ID"));
    const QCommandLineOption config(QStringLiteral("config"),
        QStringLiteral("The configuration file (default %1).").arg(QLatin1String(kDefaultConfigFile)),
        QStringLiteral("FILE"));
    const QCommandLineOption credentials(QStringLiteral("credentials"),
        QStringLiteral("File with \"user:password\" for the broker (not readable by others)."), QStringLiteral("FILE"));
    const QCommandLineOption ca(QStringLiteral("ca"),
        QStringLiteral("CA certificate that the broker's certificate must verify against."), QStringLiteral("FILE"));
    const QCommandLineOption cert(
        QStringLiteral("cert"), QStringLiteral("The bridge's own client certificate (PEM)."), QStringLiteral("FILE"));
    const QCommandLineOption key(
        QStringLiteral("key"), QStringLiteral("The client certificate's private key (PEM)."), QStringLiteral("FILE"));
    const QCommandLineOption limits(QStringLiteral("limits"),
        QStringLiteral("The alarm limits, published on alarms and alarms/active (default: the panel's, "
                       "~/.config/dvs/limits.json)."),
        QStringLiteral("FILE"));
    const QCommandLineOption journal(QStringLiteral("journal"),
        QStringLiteral("Folder of the journal of the alarms and the remote commands, a CSV file a day "
                       "(default ~/.local/share/dvs/journal)."),
        QStringLiteral("DIR"));
    const QCommandLineOption rate(QStringLiteral("rate"),
        QStringLiteral("Seconds between readings messages, each with the latest values and every "
                       "reading's minimum and maximum since the last; \"full\": a message per "
                       "frame (default 1)."),
        QStringLiteral("S|full"));
    const QCommandLineOption interval(
        QStringLiteral("interval"), QStringLiteral("Seconds between status queries (default 1)."), QStringLiteral("S"));
    const QCommandLineOption listen(QStringLiteral("listen"),
        QStringLiteral("Query nothing but the set-points; take every status frame the module sends."));
    const QCommandLineOption commands(
        QStringLiteral("commands"), QStringLiteral("Carry out remote commands (cmd/set, cmd/pump)."));
    const QCommandLineOption alarmCommands(QStringLiteral("alarm-commands"),
        QStringLiteral("Take remote actions on the alarms (cmd/ack, cmd/shelve, cmd/reset)."));
    const QCommandLineOption insecure(
        QStringLiteral("insecure"), QStringLiteral("Allow plain mqtt:// to a broker beyond the loopback."));
    const QCommandLineOption queue(QStringLiteral("queue"),
        QStringLiteral("Readings messages kept while the broker is away (default 3600)."), QStringLiteral("N"));
    const QCommandLineOption timeout(QStringLiteral("timeout"),
        QStringLiteral("Seconds to wait for each answer of the module (default 1)."), QStringLiteral("S"));
    const QCommandLineOption retries(
        QStringLiteral("retries"), QStringLiteral("Times a query is sent again (default 2)."), QStringLiteral("N"));
    const QCommandLineOption metrics(QStringLiteral("metrics"),
        QStringLiteral("Serve Prometheus metrics at http://ADDR/metrics: a PORT alone (on 127.0.0.1) or "
                       "ADDRESS:PORT (default: none)."),
        QStringLiteral("ADDR"));
    parser.addOptions({help, version, port, broker, site, module, config, credentials, ca, cert, key, limits, journal,
        rate, interval, listen, commands, alarmCommands, insecure, queue, timeout, retries, metrics});

    if (!parser.parse(arguments))
        return usage(parser.errorText());
    if (parser.isSet(help)) {
        print(stdout, parser.helpText());
        return kExitOk;
    }
    if (parser.isSet(version)) {
        print(stdout,
            QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(), QCoreApplication::applicationVersion()));
        return kExitOk;
    }
    if (!parser.positionalArguments().isEmpty())
        return usage(QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first()));

    // The file's keys are the options' long names.
    out->configFile = parser.isSet(config) ? parser.value(config) : QString::fromLatin1(kDefaultConfigFile);
    const QFileInfo configInfo(out->configFile);
    if (parser.isSet(config) && !configInfo.exists()) {
        print(stderr, QStringLiteral("dvs-bridge: %1: no such configuration file\n").arg(out->configFile));
        return kExitConfig;
    }
    if (configInfo.exists() && !configInfo.isReadable()) {
        print(stderr, QStringLiteral("dvs-bridge: %1: cannot read the configuration file\n").arg(out->configFile));
        return kExitNoPermission;
    }
    QSettings file(out->configFile, QSettings::IniFormat);
    // A section named after the port ([ttyUSB0]) gives that port's bridge its
    // own keys (its module's name, above all) over the file's common ones.
    const QString section =
        parser.value(port).isEmpty() ? file.value(QStringLiteral("port")).toString() : parser.value(port);
    const auto fileKey = [&](const QCommandLineOption &o) {
        const QString name = o.names().constLast();
        const QString own = section + QLatin1Char('/') + name;
        return !section.isEmpty() && !section.contains(QLatin1Char('/')) && file.contains(own) ? own : name;
    };
    const auto value = [&](const QCommandLineOption &o) {
        return parser.isSet(o) ? parser.value(o) : file.value(fileKey(o)).toString();
    };
    const auto flag = [&](const QCommandLineOption &o, bool *target) {
        if (parser.isSet(o)) {
            *target = true;
            return true;
        }
        return !file.contains(fileKey(o)) || parseBool(file.value(fileKey(o)).toString(), target);
    };

    out->port = value(port);
    out->site = value(site);
    out->module = value(module);
    out->credentialsFile = value(credentials);
    out->caFile = value(ca);
    out->certFile = value(cert);
    out->keyFile = value(key);
    out->limitsFile = value(limits);
    out->journalFolder = value(journal);
    for (const auto &[o, name] :
        {std::pair {&port, "--port"}, {&broker, "--broker"}, {&site, "--site"}, {&module, "--module"}}) {
        if (value(*o).isEmpty())
            return usage(QStringLiteral("%1 is missing (on the command line or in %2)")
                             .arg(QLatin1String(name), out->configFile));
    }
    QString error;
    if (!parseBrokerUrl(value(broker), &out->broker, &error))
        return usage(error);
    if (!isTopicLevel(out->site) || !isTopicLevel(out->module))
        return usage(QStringLiteral("the site and the module must be names without '/', '+' or '#'"));
    if (!flag(listen, &out->listen) || !flag(commands, &out->commands) || !flag(alarmCommands, &out->alarmCommands) ||
        !flag(insecure, &out->insecure))
        return usage(QStringLiteral("%1: listen, commands, alarm-commands and insecure take true or false")
                         .arg(out->configFile));
    if (!out->broker.tls && !out->insecure && !isLoopbackHost(out->broker.host))
        return usage(
            QStringLiteral("plain mqtt:// only to the loopback: use mqtts:// (or --insecure on a network you trust)"));
    if ((!out->certFile.isEmpty() || !out->caFile.isEmpty()) && !out->broker.tls)
        return usage(QStringLiteral("--ca and --cert go with mqtts://"));
    if (out->certFile.isEmpty() != out->keyFile.isEmpty())
        return usage(QStringLiteral("--cert and --key go together"));

    const QString rateText = value(rate);
    if (rateText == QLatin1String("full"))
        out->rateMs = 0;
    else if (!rateText.isEmpty() && !parseSeconds(rateText, &out->rateMs))
        return usage(QStringLiteral("--rate takes a number of seconds or \"full\""));
    if (!value(interval).isEmpty() && !parseSeconds(value(interval), &out->intervalMs))
        return usage(QStringLiteral("--interval takes a number of seconds"));
    if (!value(timeout).isEmpty() && !parseSeconds(value(timeout), &out->timeoutMs))
        return usage(QStringLiteral("--timeout takes a number of seconds"));
    bool ok = true;
    if (!value(queue).isEmpty()) {
        out->queueLimit = value(queue).toInt(&ok);
        if (!ok || out->queueLimit < 1)
            return usage(QStringLiteral("--queue takes a whole number above 0"));
    }
    if (!value(retries).isEmpty()) {
        out->retries = value(retries).toInt(&ok);
        if (!ok || out->retries < 0 || out->retries > 100)
            return usage(QStringLiteral("--retries takes a whole number from 0 to 100"));
    }
    out->metrics = value(metrics);
    QHostAddress metricsAddress;
    quint16 metricsPort = 0;
    if (!out->metrics.isEmpty() && !parseListenAddress(out->metrics, &metricsAddress, &metricsPort, &error))
        return usage(error);
    return -1;
}

} // namespace dvs
