// The bridge's settings: every option from the command line, or else from
// an INI file (/etc/dvs/bridge.conf unless --config names another), read
// with QCommandLineParser and QSettings.
#pragma once

#include <QString>
#include <QStringList>

namespace dvs {

struct BrokerAddress {
    QString host;
    int port = 0;
    bool tls = false;
};

// The bridge's presets: a service has no home of its own.
constexpr char kDefaultPresetsFolder[] = "/etc/dvs/presets";

struct BridgeOptions {
    QString port; // the module's serial port
    BrokerAddress broker;
    QString site;
    QString module;
    QString configFile;
    QString credentialsFile; // "user:password" on its first line
    QString caFile;
    QString certFile;
    QString keyFile;
    QString limitsFile;    // empty: the limits file shared with the panel and dvs-ctl
    QString journalFolder; // empty: the alarm journal's usual folder
    QString presetsFolder = QLatin1String(kDefaultPresetsFolder); // where cmd/apply finds a preset by its name
    double rampRate = 0; // mA/s of a preset's set-point that names no rate; 0: written at once
    int rateMs = 1000;   // 0: every frame
    int intervalMs = 1000;
    bool listen = false;
    bool commands = false;
    bool alarmCommands = false; // cmd/ack, cmd/shelve, cmd/reset
    bool insecure = false;
    int queueLimit = 3600;
    int chatterLimit = 10; // an alarm's changes a minute before it is summed up; 0: never
    int timeoutMs = 1000;
    int retries = 2;
    // A remote command not begun within this time (or within its message's
    // expiry, when sooner) is refused as expired.
    int commandWaitMs = 5000;
    QString metrics; // empty: no metrics; else where /metrics listens ("9464", "ADDRESS:PORT")

    QString topicBase() const { return QStringLiteral("dvs/%1/%2/").arg(site, module); }
};

constexpr char kDefaultConfigFile[] = "/etc/dvs/bridge.conf";
// The most messages --queue may keep (readings and as many alarm
// transitions): what waits is held in memory, about 150 MB at this bound.
constexpr int kMaxQueue = 100000;
// The fastest --ramp-rate, in mA/s: beyond it a ramp is a jump.
constexpr double kMaxRampRate = 10000;

// "mqtt://host[:port]" (1883) or "mqtts://host[:port]" (8883); false with a reason.
bool parseBrokerUrl(const QString &url, BrokerAddress *out, QString *error);
// "localhost", 127.0.0.0/8 and ::1.
bool isLoopbackHost(const QString &host);
// A site or module name: not empty, and no '/', '+', '#' (they would change the topics).
bool isTopicLevel(const QString &name);

// Reads `arguments` (argv) and the INI file into *out. Prints the help, the
// version or a usage error itself; returns -1 when the bridge is to run,
// else the exit status to end with.
int parseBridgeCommandLine(const QStringList &arguments, BridgeOptions *out);

} // namespace dvs
