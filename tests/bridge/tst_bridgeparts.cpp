// The bridge's parts that decide before anything is sent: which remote
// commands pass, which broker addresses and option sets are taken, which
// credentials files are trusted.
#include "bridge/commandrequest.h"
#include "bridge/credentials.h"
#include "bridge/options.h"
#include "bridge/payloads.h"
#include "bridge/readingswindow.h"
#include "console/jsonkeys.h"
#include "console/logtext.h"
#include "console/wakeuppacer.h"
#include "device/isotime.h"
#include "device/protocol.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// Qt Test runs each private slot as a test case; a slot ending in _data fills a table of named
// columns and rows, and the slot of the same name without the suffix runs once per row, reading
// the row's values by column name through QFETCH or QTEST.
class TestBridgeParts : public QObject
{
    Q_OBJECT

private slots:
    void commandRequests_data();
    void commandRequests();
    void brokerUrls_data();
    void brokerUrls();
    void optionsFromFileAndCommandLine();
    void credentialsFiles_data();
    void credentialsFiles();
    void rfc3339Times_data();
    void rfc3339Times();
    void pacerGathersWakeups();
    void duplicateKeys_data();
    void duplicateKeys();
    void logTextEscaped_data();
    void logTextEscaped();
    void readingsWrittenShortest();
    void fifoInPlaceOfAFileIsRefused();
    void presetAnswers_data();
    void presetAnswers();
};

void TestBridgeParts::duplicateKeys_data()
{
    QTest::addColumn<QByteArray>("json");
    // An empty string means no duplicate is expected; otherwise the column holds the path of the
    // repeated key as the checker reports it.
    QTest::addColumn<QString>("twice"); // empty: none
    QTest::newRow("none") << QByteArray(R"({"device":"laser","mA":1})") << "";
    QTest::newRow("top level") << QByteArray(R"({"device":"raman","device":"laser"})") << "device";
    // Nested keys are joined with dots from the outermost object inward, so the second "hi" inside
    // readings → t is reported as readings.t.hi.
    QTest::newRow("nested") << QByteArray(R"({"readings":{"t":{"hi":60,"lo":1,"hi":10}}})") << "readings.t.hi";
    // The same name in two sibling objects is not a duplicate: each object's keys are checked only
    // against that object's own keys.
    QTest::newRow("one key in two objects") << QByteArray(R"({"a":{"hi":1},"b":{"hi":2}})") << "";
    QTest::newRow("escaped spelling") << QByteArray(R"({"hi":1,"hi":2})") << "hi";
    // Array elements appear as a zero-based index in brackets, so the repeated "n" in the second
    // element of "items" is reported as items[1].n.
    QTest::newRow("in a list") << QByteArray(R"({"items":[{"n":1},{"n":2,"n":3}]})") << "items[1].n";
    // Only keys count. The repeated string values "b" and "a" must not be mistaken for repeated
    // keys.
    QTest::newRow("values that read as keys") << QByteArray(R"({"a":"b","c":"b","d":["a","a"]})") << "";
    // The first key decodes to a followed by a quote, which differs from a. Keys are therefore
    // compared after their escapes are read, not by their raw bytes.
    QTest::newRow("quote escaped in a key") << QByteArray(R"({"a\"":1,"a":2})") << "";
    // The object is never closed. Input that does not parse yields an empty answer even though "a"
    // repeats before the point where parsing fails.
    QTest::newRow("not JSON") << QByteArray(R"({"a":1,"a":2)") << "";
}

void TestBridgeParts::duplicateKeys()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, twice);
    QCOMPARE(dvs::duplicateJsonKey(json), twice);
}

void TestBridgeParts::logTextEscaped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("logged");
    QTest::newRow("plain") << QStringLiteral("set laser 150") << QStringLiteral("set laser 150");
    // A line feed inside remote text would start what looks like a new log line; written as
    // backslash-n, the whole text stays on one line.
    QTest::newRow("a forged line") << QStringLiteral("x\ncommand from admin-li: set raman 1100: applied")
                                   << QStringLiteral("x\\ncommand from admin-li: set raman 1100: applied");
    QTest::newRow("return and tab") << QStringLiteral("a\rb\tc") << QStringLiteral("a\\rb\\tc");
    // Control characters without a short letter escape are written as backslash-x and two hex
    // digits. ESC (0x1b) becomes \x1b, so a terminal escape sequence is not acted on when the log
    // is viewed.
    QTest::newRow("escape sequence") << QStringLiteral("\x1b[2Jgone") << QStringLiteral("\\x1b[2Jgone");
    // DEL (0x7f) and the C1 control U+0085 also take the two-hex-digit form.
    QTest::newRow("DEL and C1") << QString::fromUtf8("a\x7f\u0085b") << QStringLiteral("a\\x7f\\x85b");
    QTest::newRow("line separator") << QString::fromUtf8("a\u2028b") << QStringLiteral("a\\u2028b");
    // Printable characters outside ASCII pass through unchanged.
    QTest::newRow("Chinese stays") << QString::fromUtf8("光栅温度") << QString::fromUtf8("光栅温度");
}

void TestBridgeParts::logTextEscaped()
{
    QFETCH(QString, text);
    QFETCH(QString, logged);
    QCOMPARE(dvs::escapeControls(text), logged);
}

void TestBridgeParts::commandRequests_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("payload");
    // Each accepted row gives the text that describe() must return; every refused row must also
    // leave a non-empty reason.
    QTest::addColumn<QString>("described"); // empty: refused
    QTest::newRow("set laser at its maximum")
        << "set" << QByteArray(R"({"device":"laser","mA":180})") << "set laser 180";
    QTest::newRow("set laser beyond") << "set" << QByteArray(R"({"device":"laser","mA":181})") << "";
    QTest::newRow("set raman 1100") << "set" << QByteArray(R"({"device":"raman","mA":1100})") << "set raman 1100";
    QTest::newRow("set probe beyond 150") << "set" << QByteArray(R"({"device":"probe","mA":151})") << "";
    QTest::newRow("set zero") << "set" << QByteArray(R"({"device":"pulse","mA":0})") << "set pulse 0";
    // The current must be a whole, non-negative JSON number. Negative values, fractions such as
    // 12.5 and numbers sent as strings are all refused.
    QTest::newRow("set negative") << "set" << QByteArray(R"({"device":"pulse","mA":-1})") << "";
    QTest::newRow("set fraction") << "set" << QByteArray(R"({"device":"pulse","mA":12.5})") << "";
    QTest::newRow("set as text") << "set" << QByteArray(R"({"device":"pulse","mA":"12"})") << "";
    QTest::newRow("set without value") << "set" << QByteArray(R"({"device":"pulse"})") << "";
    QTest::newRow("set unknown device") << "set" << QByteArray(R"({"device":"tec","mA":1})") << "";
    // Fields beyond those the command defines are refused, not ignored.
    QTest::newRow("set extra field") << "set" << QByteArray(R"({"device":"laser","mA":1,"force":true})") << "";
    QTest::newRow("not JSON") << "set" << QByteArray("laser 120") << "";
    // A repeated key is refused. Accepting either copy would let the log and the device disagree
    // about which value was meant.
    QTest::newRow("device given twice") << "set" << QByteArray(R"({"device":"raman","device":"laser","mA":100})") << "";
    QTest::newRow("pump on") << "pump" << QByteArray(R"({"device":"raman","on":true})") << "pump raman on";
    QTest::newRow("pump off") << "pump" << QByteArray(R"({"device":"probe","on":false})") << "pump probe off";
    // "on" must be a JSON boolean. The number 1 is not taken as true.
    QTest::newRow("pump as number") << "pump" << QByteArray(R"({"device":"probe","on":1})") << "";
    // A query takes either no payload or an empty object; any field makes it a refusal.
    QTest::newRow("query, empty") << "query" << QByteArray() << "query";
    QTest::newRow("query, {}") << "query" << QByteArray("{}") << "query";
    QTest::newRow("query with fields") << "query" << QByteArray(R"({"device":"laser"})") << "";
    QTest::newRow("unknown command") << "reset" << QByteArray("{}") << "";
    // A preset by its name in the bridge's folder, never a path the broker's word would pick.
    QTest::newRow("apply") << "apply" << QByteArray(R"({"preset":"warm-up"})") << "apply warm-up";
    QTest::newRow("apply, dots") << "apply" << QByteArray(R"({"preset":"start_up.2"})") << "apply start_up.2";
    // A name may contain dots and may end in .json, since it is taken as the whole name rather
    // than a path.
    QTest::newRow("apply, ending .json") << "apply" << QByteArray(R"({"preset":"a.json"})") << "apply a.json";
    QTest::newRow("apply, a path") << "apply" << QByteArray(R"({"preset":"../../etc/passwd"})") << "";
    QTest::newRow("apply, absolute") << "apply" << QByteArray(R"({"preset":"/etc/dvs/presets/a"})") << "";
    // Backslash separators are refused as well as forward slashes.
    QTest::newRow("apply, backslash") << "apply" << QByteArray(R"({"preset":"..\\a"})") << "";
    QTest::newRow("apply, parent") << "apply" << QByteArray(R"({"preset":".."})") << "";
    // A leading dot is refused. That covers hidden names as well as "..".
    QTest::newRow("apply, hidden") << "apply" << QByteArray(R"({"preset":".a"})") << "";
    QTest::newRow("apply, line feed at the end") << "apply" << QByteArray(R"({"preset":"a\n"})") << "";
    QTest::newRow("apply, line feed inside") << "apply" << QByteArray(R"({"preset":"a\nb"})") << "";
    QTest::newRow("apply, not ASCII") << "apply" << QByteArray(R"({"preset":"预热"})") << "";
    QTest::newRow("apply, empty") << "apply" << QByteArray(R"({"preset":""})") << "";
    // The longest accepted name is 64 ASCII characters. At 65 characters it is refused.
    QTest::newRow("apply, longest") << "apply" << QByteArray(R"({"preset":")" + QByteArray(64, 'a') + R"("})")
                                    << "apply " + QString(64, QLatin1Char('a'));
    QTest::newRow("apply, too long") << "apply" << QByteArray(R"({"preset":")" + QByteArray(65, 'a') + R"("})") << "";
    QTest::newRow("apply, a number") << "apply" << QByteArray(R"({"preset":7})") << "";
    QTest::newRow("apply, no name") << "apply" << QByteArray("{}") << "";
    QTest::newRow("apply, extra field") << "apply" << QByteArray(R"({"preset":"a","rate":5})") << "";
    // Like query, stop takes an empty payload and is refused if any field is given.
    QTest::newRow("stop") << "stop" << QByteArray() << "stop";
    QTest::newRow("stop with fields") << "stop" << QByteArray(R"({"preset":"a"})") << "";
}

void TestBridgeParts::commandRequests()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, payload);
    QFETCH(QString, described);
    dvs::CommandRequest r;
    QString reason;
    // The call returns whether the command passes; r is filled only for use on success, and reason
    // only for use on failure.
    const bool ok = dvs::parseCommandRequest(name, payload, &r, &reason);
    // An empty expected description stands for refusal, so ok must be false exactly when that
    // column is empty.
    QCOMPARE(ok, !described.isEmpty());
    if (ok)
        QCOMPARE(r.describe(), described);
    else
        QVERIFY(!reason.isEmpty());
}

void TestBridgeParts::brokerUrls_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<bool>("loopback");
    QTest::newRow("mqtt default port") << "mqtt://127.0.0.1" << true << "127.0.0.1" << 1883 << false << true;
    QTest::newRow("mqtts default port") << "mqtts://broker.example" << true << "broker.example" << 8883 << true
                                        << false;
    QTest::newRow("port") << "mqtts://broker.example:9000" << true << "broker.example" << 9000 << true << false;
    QTest::newRow("localhost") << "mqtt://localhost:1884" << true << "localhost" << 1884 << false << true;
    QTest::newRow("127/8") << "mqtt://127.1.2.3" << true << "127.1.2.3" << 1883 << false << true;
    // The brackets around an IPv6 literal are removed, so the stored host is ::1.
    QTest::newRow("IPv6 loopback") << "mqtt://[::1]:1883" << true << "::1" << 1883 << false << true;
    QTest::newRow("looks like loopback") << "mqtt://127.0.0.1.example" << true << "127.0.0.1.example" << 1883 << false
                                         << false;
    // Refused rows carry placeholder values after the validity flag. The test returns before
    // reading them.
    QTest::newRow("http") << "http://broker" << false << "" << 0 << false << false;
    QTest::newRow("no host") << "mqtt://" << false << "" << 0 << false << false;
    QTest::newRow("a path") << "mqtt://broker/x" << false << "" << 0 << false << false;
    // A user and password inside the URL are refused, so credentials can only come from elsewhere.
    QTest::newRow("credentials in the URL") << "mqtt://u:p@broker" << false << "" << 0 << false << false;
}

void TestBridgeParts::brokerUrls()
{
    QFETCH(QString, url);
    QFETCH(bool, valid);
    dvs::BrokerAddress a;
    QString error;
    // The result must match the row's validity flag. On refusal, the error text must be filled in.
    QCOMPARE(dvs::parseBrokerUrl(url, &a, &error), valid);
    if (!valid) {
        QVERIFY(!error.isEmpty());
        return;
    }
    // QTEST reads the expected value from the current row's column with the given name, so no
    // separate QFETCH is needed for these four.
    QTEST(a.host, "host");
    QTEST(a.port, "port");
    QTEST(a.tls, "tls");
    QTEST(dvs::isLoopbackHost(a.host), "loopback");
}

// The file gives what the command line leaves out; the command line wins.
void TestBridgeParts::optionsFromFileAndCommandLine()
{
    QTemporaryDir dir;
    const QString conf = dir.filePath(QStringLiteral("bridge.conf"));
    QFile f(conf);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // A CA file named must exist.
    const QString ca = dir.filePath(QStringLiteral("ca.crt"));
    // Only the file's existence matters for the check on ca=, so an empty file is created here.
    QFile(ca).open(QIODevice::WriteOnly);
    // Keys before any [section] apply to every port. A [port] section overrides them for that port
    // only.
    f.write("broker=mqtts://broker.example\nsite=plant1\nmodule=m07\nrate=full\ncommands=true\nca=" + ca.toUtf8() +
        "\ninterval=0.5\nmetrics=9464\npresets=/srv/presets\nramp-rate=12.5\n[ttyUSB1]\nmodule=m11\ncommands=false\n"
        "metrics=0.0.0.0:9465\n");
    f.close();
    dvs::BridgeOptions o;
    QCOMPARE(
        dvs::parseBridgeCommandLine({"dvs-bridge", "--config", conf, "--port", "ttyUSB0", "--module", "m08"}, &o), -1);
    QCOMPARE(o.port, QStringLiteral("ttyUSB0"));
    QCOMPARE(o.broker.host, QStringLiteral("broker.example"));
    QVERIFY(o.broker.tls);
    QCOMPARE(o.site, QStringLiteral("plant1"));
    // The command line's m08 wins over the file's module=m07.
    QCOMPARE(o.module, QStringLiteral("m08"));
    // rate=full gives rateMs 0, while an explicit --rate 0 is refused further down. So 0 is
    // reserved for "full".
    QCOMPARE(o.rateMs, 0);
    // interval is given in seconds and stored in milliseconds: 0.5 becomes 500.
    QCOMPARE(o.intervalMs, 500);
    QVERIFY(o.commands);
    QCOMPARE(o.caFile, ca);
    // The topic base is dvs/, then site, then module, each followed by a slash. Here that is
    // plant1 from the file and m08 from the command line.
    QCOMPARE(o.topicBase(), QStringLiteral("dvs/plant1/m08/"));
    QCOMPARE(o.metrics, QStringLiteral("9464"));
    QCOMPARE(o.presetsFolder, QStringLiteral("/srv/presets"));
    QCOMPARE(o.rampRate, 12.5);

    // The port's own section.
    dvs::BridgeOptions own;
    QCOMPARE(dvs::parseBridgeCommandLine({"dvs-bridge", "--config", conf, "--port", "ttyUSB1"}, &own), -1);
    QCOMPARE(own.module, QStringLiteral("m11"));
    QVERIFY(!own.commands);
    // The ttyUSB1 section sets no site, so plant1 comes from the lines above every section.
    QCOMPARE(own.site, QStringLiteral("plant1"));
    QCOMPARE(own.metrics, QStringLiteral("0.0.0.0:9465"));
    // A port named by its adapter (serial/by-id/...) finds the section of its last part.
    QVERIFY(f.open(QIODevice::Append));
    f.write("[usb-FTDI_A12345-if00-port0]\nmodule=m12\n");
    f.close();
    dvs::BridgeOptions byId;
    QCOMPARE(dvs::parseBridgeCommandLine(
                 {"dvs-bridge", "--config", conf, "--port", "serial/by-id/usb-FTDI_A12345-if00-port0"}, &byId),
        -1);
    QCOMPARE(byId.module, QStringLiteral("m12"));

    // Refused before anything runs: 64, or 78 for a missing file.
    const QStringList base {"dvs-bridge", "--config", conf, "--port", "ttyUSB0"};
    QCOMPARE(dvs::parseBridgeCommandLine(base + QStringList {"--broker", "mqtt://broker.example"}, &o), 64);
    // --insecure allows plain MQTT, but the file's --ca goes with mqtts:// only.
    QCOMPARE(
        dvs::parseBridgeCommandLine(base + QStringList {"--broker", "mqtt://broker.example", "--insecure"}, &o), 64);
    // A slash in the module or a # in the site would change the meaning of the topic built from
    // them, so both are refused.
    QCOMPARE(dvs::parseBridgeCommandLine(base + QStringList {"--module", "a/b"}, &o), 64);
    QCOMPARE(dvs::parseBridgeCommandLine(base + QStringList {"--site", "#"}, &o), 64);
    QCOMPARE(dvs::parseBridgeCommandLine(base + QStringList {"--rate", "0"}, &o), 64);
    QCOMPARE(dvs::parseBridgeCommandLine(base + QStringList {"--interval", "nan"}, &o), 64);
    QCOMPARE(dvs::parseBridgeCommandLine(base + QStringList {"--queue", "0"}, &o), 64);
    QCOMPARE(dvs::parseBridgeCommandLine(base + QStringList {"--metrics", "host.example:9464"}, &o), 64);
    // Negative, NaN, infinite, non-numeric and above-10000 ramp rates are all refused.
    for (const char *rate : {"-1", "nan", "inf", "fast", "10001"})
        QCOMPARE(dvs::parseBridgeCommandLine(base + QStringList {"--ramp-rate", rate}, &o), 64);
    // The file sets ramp-rate=12.5; an explicit 0 on the command line is accepted and replaces it.
    QCOMPARE(dvs::parseBridgeCommandLine(base + QStringList {"--ramp-rate", "0"}, &o), -1);
    QCOMPARE(o.rampRate, 0.0);
    // What waits is held in memory: bounded.
    QCOMPARE(dvs::parseBridgeCommandLine(base + QStringList {"--queue", "100000000"}, &o), 64);
    QCOMPARE(dvs::parseBridgeCommandLine(base + QStringList {"--queue", "100000"}, &o), -1);
    QCOMPARE(o.queueLimit, 100000);
    // A configuration file that does not exist gives 78, not 64.
    QCOMPARE(dvs::parseBridgeCommandLine({"dvs-bridge", "--config", dir.filePath("none.conf")}, &o), 78);
}

void TestBridgeParts::credentialsFiles_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<int>("permissions");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    // Read and write for the owner only; rows add group or other bits to this.
    const int owner = int(QFile::ReadOwner | QFile::WriteOwner);
    // The line is split at its first colon, so the password keeps any later colons. The trailing
    // line feed is dropped: s3cr:et is read back intact.
    QTest::newRow("owner only") << QByteArray("bridge-m1:s3cr:et\n") << owner << 0 << "bridge-m1"
                                << "s3cr:et";
    // Group read permission is tolerated. Any read or write permission for others makes the file
    // refused with 78.
    QTest::newRow("group may read") << QByteArray("u:p") << int(owner | QFile::ReadGroup) << 0 << "u"
                                    << "p";
    QTest::newRow("others may read") << QByteArray("u:p") << int(owner | QFile::ReadOther) << 78 << ""
                                     << "";
    QTest::newRow("others may write") << QByteArray("u:p") << int(owner | QFile::WriteOther) << 78 << ""
                                      << "";
    // Without a colon there is no username, and an empty file has neither part; both are refused
    // with 78.
    QTest::newRow("no colon") << QByteArray("just-a-password") << owner << 78 << ""
                              << "";
    QTest::newRow("empty") << QByteArray() << owner << 78 << ""
                           << "";
}

void TestBridgeParts::credentialsFiles()
{
    QFETCH(QByteArray, contents);
    QFETCH(int, permissions);
    QFETCH(int, status);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("credentials"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(contents);
    f.close();
    // Permissions are set after writing, so the file is checked with exactly the row's mode bits.
    QVERIFY(QFile::setPermissions(path, QFile::Permissions(permissions)));
    dvs::Credentials c;
    QString reason;
    QCOMPARE(dvs::readCredentials(path, &c, &reason), status);
    if (status == 0) {
        QTEST(c.username, "user");
        QTEST(c.password, "password");
    } else {
        // On refusal, the reason must name the file, so the operator can tell which file was
        // rejected.
        QVERIFY(reason.contains(path));
    }
}

// A FIFO as the credentials or the configuration file: refused at once
// instead of waiting for a writer that never comes.
void TestBridgeParts::fifoInPlaceOfAFileIsRefused()
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    // mkfifo returns 0 on success. Mode 0600 is owner-only, so the refusal cannot be blamed on
    // permissions and must come from the file type.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    dvs::Credentials c;
    QString reason;
    QVERIFY(dvs::readCredentials(fifo, &c, &reason) != 0);
    QVERIFY2(reason.contains(fifo) && reason.contains(QLatin1String("not a regular file")), qPrintable(reason));
    dvs::BridgeOptions o;
    // The same file-type check applies to --config, which gives 78 like a missing file.
    QCOMPARE(dvs::parseBridgeCommandLine({"dvs-bridge", "--config", fifo, "--port", "ttyUSB0"}, &o), 78);
}

// What a preset's requester reads: each kind of step's state, and each
// way a run ends, as the payload carries it.
void TestBridgeParts::presetAnswers_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("expected");

    // The step index in the struct is zero-based; the payload's "step" is one more, so step 0 of 3
    // is reported as step 1.
    dvs::PresetProgress set;
    set.step = 0;
    set.stepCount = 3;
    set.kind = dvs::PresetStep::Kind::SetPoint;
    set.device = dvs::Device::Raman;
    set.target = 900;
    set.written = 850;
    set.readBack = 850;
    QTest::newRow("a set-point under way")
        << dvs::presetProgressPayload(QStringLiteral("apply a"), QStringLiteral("set raman to 900 mA at 50 mA/s"),
               set.step, set.stepCount, &set)
        << QByteArray(R"({"action":"set raman to 900 mA at 50 mA/s","command":"apply a","device":"raman",)"
                      R"("mA":850,"result":"progress","step":1,"steps":3,"target":900})");
    dvs::PresetProgress pump;
    pump.step = 1;
    pump.stepCount = 3;
    pump.kind = dvs::PresetStep::Kind::Pump;
    pump.device = dvs::Device::ProbeEdfa;
    pump.on = true;
    QTest::newRow("a pump") << dvs::presetProgressPayload(QStringLiteral("apply a"), QStringLiteral("pump probe on"),
                                   pump.step, pump.stepCount, &pump)
                            << QByteArray(R"({"action":"pump probe on","command":"apply a","device":"probe",)"
                                          R"("on":true,"result":"progress","step":2,"steps":3})");
    dvs::PresetProgress until;
    until.step = 2;
    until.stepCount = 3;
    until.kind = dvs::PresetStep::Kind::WaitUntil;
    until.reading = 117.25;
    // elapsedMs is reported in seconds as "elapsed", so 1500 becomes 1.5. The reading appears as
    // "value".
    until.elapsedMs = 1500;
    QTest::newRow("a wait for a reading")
        << dvs::presetProgressPayload(QStringLiteral("apply a"), QStringLiteral("wait"), 2, 3, &until)
        << QByteArray(R"({"action":"wait","command":"apply a","elapsed":1.5,"result":"progress","step":3,)"
                      R"("steps":3,"value":117.25})");
    // A NaN reading leaves "value" out of the payload entirely; it is never written as a number.
    until.reading = qQNaN(); // no status seen yet
    QTest::newRow("a wait before any reading")
        << dvs::presetProgressPayload(QStringLiteral("apply a"), QStringLiteral("wait"), 2, 3, &until)
        << QByteArray(R"({"action":"wait","command":"apply a","elapsed":1.5,"result":"progress","step":3,"steps":3})");
    // Without a progress struct, only action, command, result, step and steps are written.
    QTest::newRow("a step's start")
        << dvs::presetProgressPayload(QStringLiteral("apply a"), QStringLiteral("wait 2 s"), 1, 3)
        << QByteArray(R"({"action":"wait 2 s","command":"apply a","result":"progress","step":2,"steps":3})");

    dvs::PresetReport done;
    done.stepCount = done.stepsDone = 2;
    // Only devices given a read-back or pump state appear in the report's maps, keyed by device
    // name.
    done.readBack[int(dvs::Device::Laser)] = 150;
    done.pumps[int(dvs::Device::Raman)] = false;
    QTest::newRow("applied") << dvs::presetReportPayload(QStringLiteral("applied"), QStringLiteral("apply a"), {}, done)
                             << QByteArray(R"({"command":"apply a","outcome":"done","pumps":{"raman":false},)"
                                           R"("readBack":{"laser":150},"result":"applied","steps":2,"stepsDone":2})");
    dvs::PresetReport alarm;
    alarm.outcome = dvs::PresetReport::Outcome::Alarm;
    alarm.stepCount = 4;
    alarm.stepsDone = 2;
    // The failing step is zero-based here and reported one-based as failedStep, so 2 becomes 3.
    // The alarm field is written by its status name.
    alarm.step = 2;
    alarm.alarm = int(dvs::StatusField::LaserTemperature);
    QTest::newRow("an alarm") << dvs::presetReportPayload(QStringLiteral("failed"), QStringLiteral("apply a"),
                                     QStringLiteral("the alarm was raised"), alarm)
                              << QByteArray(
                                     R"({"alarm":"laser_temperature_C","command":"apply a","failedStep":3,)"
                                     R"("outcome":"alarm","pumps":{},"readBack":{},"reason":"the alarm was raised",)"
                                     R"("result":"failed","steps":4,"stepsDone":2})");
}

void TestBridgeParts::presetAnswers()
{
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, expected);
    QCOMPARE(payload, expected);
}

// QTEST_MAIN builds main() to run the slots. The .moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_MAIN(TestBridgeParts)
#include "tst_bridgeparts.moc"

// The readings' time is formatted by hand: it must read as Qt's own ISO
// form of the same UTC time, across days, leap days, centuries and before 1970.
void TestBridgeParts::rfc3339Times_data()
{
    QTest::addColumn<qint64>("msecs");
    const QDateTime base(QDate(2026, 12, 16), QTime(3, 4, 5, 678), Qt::UTC);
    // Qt's form is used as the reference: the epoch must read 1970-01-01T00:00:00.000Z. One
    // millisecond earlier must read 1969-12-31T23:59:59.999Z, with the date going back a day.
    QTest::newRow("epoch") << qint64(0);
    QTest::newRow("a millisecond before the epoch") << qint64(-1);
    QTest::newRow("1969-07-20") << QDateTime(QDate(1969, 7, 20), QTime(20, 17, 40, 1), Qt::UTC).toMSecsSinceEpoch();
    QTest::newRow("today") << base.toMSecsSinceEpoch();
    QTest::newRow("last millisecond of a year")
        << QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999), Qt::UTC).toMSecsSinceEpoch();
    // 2000 is a leap year because it divides by 400. 2100 divides by 100 but not 400, so the day
    // after 28 February 2100 must be 1 March.
    QTest::newRow("leap day 2000") << QDateTime(QDate(2000, 2, 29), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
    QTest::newRow("leap day 2028") << QDateTime(QDate(2028, 2, 29), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    QTest::newRow("1 March 2100, no leap day")
        << QDateTime(QDate(2100, 3, 1), QTime(0, 0, 0, 7), Qt::UTC).toMSecsSinceEpoch();
    QTest::newRow("year 9999") << QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC).toMSecsSinceEpoch();
    // Days 0, 37, … up to 777 give 22 rows. Each adds day × 3601001 ms, so day 37 moves by 37 h 0
    // min 37.037 s, spreading hours, seconds and milliseconds across rows.
    for (int day = 0; day < 800; day += 37)
        QTest::addRow("day %d from today, odd hour", day)
            << base.addDays(day).addMSecs(day * 3601001LL).toMSecsSinceEpoch();
}

void TestBridgeParts::rfc3339Times()
{
    QFETCH(qint64, msecs);
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
    QCOMPARE(QString::fromLatin1(dvs::rfc3339Utc(msecs)), utc.toString(Qt::ISODateWithMs));
    // A time with an offset (as the link stamps frames) is written as UTC.
    QCOMPARE(dvs::isoTime(QDateTime::fromMSecsSinceEpoch(msecs, Qt::OffsetFromUTC, 8 * 3600), dvs::IsoZone::Utc),
        utc.toString(Qt::ISODateWithMs));
}

// A timer due every millisecond under a pacer of 20 ms: the loop wakes at most
// once per interval since it last looked (a loaded machine gives fewer passes,
// never more), and the timer still runs.
void TestBridgeParts::pacerGathersWakeups()
{
    dvs::WakeupPacer pacer(20);
    int passes = 0, pauses = 0, ticks = 0;
    // resumed counts the loop's passes and aboutToPause counts its pauses; each pass must follow a
    // pause, hence pauses >= passes below.
    connect(&pacer, &dvs::WakeupPacer::resumed, this, [&passes] { ++passes; });
    connect(&pacer, &dvs::WakeupPacer::aboutToPause, this, [&pauses] { ++pauses; });
    // An event loop of its own: only a loop that waits for events blocks.
    QEventLoop loop;
    QTimer tick;
    // PreciseTimer keeps Qt from coarsening the 1 ms interval itself, so any gathering of wakeups
    // comes from the pacer.
    tick.setTimerType(Qt::PreciseTimer);
    connect(&tick, &QTimer::timeout, this, [&] {
        if (++ticks == 50)
            loop.quit();
    });
    // Without this bound, a timer stopped by the pacer would leave loop.exec() waiting forever;
    // QCOMPARE(ticks, 50) then reports the failure.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit); // a bound, should the timer stop running
    QElapsedTimer clock;
    clock.start();
    tick.start(1);
    loop.exec();
    tick.stop();
    QCOMPARE(ticks, 50);
    const qint64 elapsedMs = clock.elapsed();
    QVERIFY(passes > 0);
    QVERIFY(pauses >= passes);
    // Passes are bounded by elapsed time over the interval, plus two. For example, 200 ms at 20 ms
    // allows at most 12 passes, however many ticks fired.
    QVERIFY2(passes <= elapsedMs / pacer.intervalMs() + 2,
        qPrintable(QStringLiteral("%1 passes in %2 ms").arg(passes).arg(elapsedMs)));
}

// Words of every reading (every third, and the top ones), decoded as the link decodes it, is written as
// Qt's shortest form of the double; and doubles that are no reading still are.
void TestBridgeParts::readingsWrittenShortest()
{
    // The frame carries the status-query response with zero bytes as its body; the loop below
    // overwrites only each field's two bytes.
    QByteArray frame = dvs::responseFrame(dvs::kStatusQuery, QByteArray(dvs::kStatusFrameMinLength - 7, '\0'));
    int mismatches = 0;
    QString first;
    const auto check = [&](double value) {
        QByteArray ours;
        dvs::appendReading(&ours, value);
        const QByteArray qts = QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
        // The post-increment makes the comparison true only for the first mismatch, so first keeps
        // the earliest case while every later mismatch is just counted.
        if (ours != qts && mismatches++ == 0)
            first = QStringLiteral("%1 written %2").arg(QString::fromLatin1(qts), QString::fromLatin1(ours));
    };
    // The step is 3 below 0xFFF0 and 1 from there to 0xFFFF, so the highest words are each tried.
    for (int word = 0; word <= 0xFFFF; word += word < 0xFFF0 ? 3 : 1) { // every last digit, every sign
        for (int f = 0; f < dvs::kStatusFieldCount; ++f) {
            const int at = dvs::statusFieldOffset(dvs::StatusField(f));
            // The word is stored high byte first at each field's offset, and the same value goes
            // into every field, so each field's own decoding is exercised.
            frame[at] = char(word >> 8);
            frame[at + 1] = char(word & 0xFF);
        }
        dvs::StatusReadings values {};
        // decodeStatus must accept every such frame; a refusal fails the test instead of skipping
        // the word.
        QVERIFY(dvs::decodeStatus(frame, &values));
        for (double v : values)
            check(v);
    }
    // Values no field produces: 0.3 * 3 and 1.0 / 3 need many digits, 1e20 and -1e-9 take exponent
    // forms, and -0.0 must keep its sign as Qt does.
    for (double v : {0.001, -1e-9, 1e20, 0.3 * 3, 12.345, 1.0 / 3, -0.0})
        check(v);
    QVERIFY2(mismatches == 0, qPrintable(QStringLiteral("%1 mismatches, first %2").arg(mismatches).arg(first)));
}
