// dvs-ctl as a script sees it: the real program against the real simulated
// module (dvs-module-sim on a pseudo-terminal), each command's output and
// exit status, and the failures a test station must be able to tell apart.
#include "device/readingtable.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/programrun.h"
#include "tests/support/ser2netserver.h"
#include "tests/support/simprocess.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSerialPort>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs the dvs-ctl program as a child process against a simulated module on a pseudo-terminal
// (SimProcess), or with no module where the failure comes before any port is reached. Blocking
// runs go through runCtl and runProgram; startCtl leaves a QProcess running for tests that must
// signal it or redirect its output. Each test checks the exit status, standard output and standard
// error, and often the log SimProcess::stop returns. The helpers in this namespace build the
// child's environment and check CSV and JSON output. These are the exit statuses the program must
// give, numbered as in sysexits.h.
constexpr int kExitUsage = 64, kExitUnavailable = 69, kExitIoError = 74, kExitNoAnswer = 75, kExitNoPermission = 77;

using Run = ProgramRun;

// The user's environment, without a default port, with these NAME=VALUE pairs.
QProcessEnvironment ctlEnvironment(const QStringList &environment)
{
    // Starts from the test's own environment so PATH and the rest still hold. DVS_PORT is removed
    // so a default port set in the shell cannot point a run at another device or make the "no port
    // at all" row pass.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DVS_PORT"));
    // section('=', 0, 0) is the text before the first '=' and section('=', 1) is everything after
    // it, so a value that holds '=' stays whole: "A=b=c" sets A to "b=c". A pair without '=' sets
    // that name to an empty value.
    for (const QString &pair : environment)
        env.insert(pair.section('=', 0, 0), pair.section('=', 1));
    return env;
}

// Only starts the program and does not wait for it; the caller waits, signals or reads the process
// itself.
void startCtl(QProcess *process, const QStringList &arguments, const QStringList &environment = {})
{
    process->setProcessEnvironment(ctlEnvironment(environment));
    process->start(QStringLiteral(CTL_PROGRAM), arguments);
}

// Runs the program to its end and returns its exit code, both outputs and elapsedMs, which the
// tests below compare.
Run runCtl(const QStringList &arguments, const QStringList &environment = {})
{
    return runProgram(QStringLiteral(CTL_PROGRAM), arguments, ctlEnvironment(environment));
}

// Keys come in kReadings order; that order fixes the CSV header's columns and the set of keys a
// --json status line must have.
QStringList readingKeys()
{
    QStringList keys;
    for (const dvs::ReadingInfo &info : dvs::kReadings)
        keys << QString::fromLatin1(info.key);
    return keys;
}

QJsonObject parseJsonLine(const QString &line)
{
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8(), &error);
    // A parse error, or a document that is not an object, gives an empty object, so a bad line
    // fails the later contains() and value() checks instead of passing them.
    return error.error == QJsonParseError::NoError ? doc.object() : QJsonObject();
}

// A CSV row of a reading: an ISO 8601 time with offset, then one number per key.
bool isReadingRow(const QString &row)
{
    // Rows are split on bare commas, so no field may contain one; nothing is quoted.
    const QStringList fields = row.split(',');
    // One time field plus one field per reading. A row cut short, or with an extra field, fails
    // here.
    if (fields.size() != 1 + dvs::kStatusFieldCount)
        return false;
    // An empty or garbled time gives an invalid QDateTime and rejects the row.
    if (!QDateTime::fromString(fields.first(), Qt::ISODateWithMs).isValid())
        return false;
    for (int i = 1; i < fields.size(); ++i) {
        bool ok = false;
        fields.at(i).toDouble(&ok);
        if (!ok)
            return false;
    }
    return true;
}

// The first line of a CSV file must equal this exactly: "received," followed by the reading keys
// in kReadings order.
QString csvHeader() { return QStringLiteral("received,") + readingKeys().join(','); }

// The rows of a CSV text that is whole (the header, then reading rows, each
// ended by its newline); -1 when it is not.
int wholeCsvRows(const QString &text)
{
    // "H\nr1\nr2\n" splits into H, r1, r2 and an empty last piece. That empty piece is the proof
    // that the last row ended with its newline.
    QStringList lines = text.split('\n');
    // Fewer than two pieces means there was no newline at all. A last row cut off mid-write leaves
    // a non-empty last piece. Either case gives -1.
    if (lines.size() < 2 || lines.first() != csvHeader() || !lines.last().isEmpty())
        return -1;
    // Drops the empty piece after the final newline, so only the header and the rows are left.
    lines.removeLast();
    for (int i = 1; i < lines.size(); ++i) {
        if (!isReadingRow(lines.at(i)))
            return -1;
    }
    // Subtracts the header: the example above gives 3 - 1 = 2 rows. A header alone, "H\n", gives
    // 0.
    return lines.size() - 1;
}

QString fileText(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty string. wholeCsvRows turns that into -1, because
    // it splits into a single piece.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// Each private slot is one test. A slot ending in _data supplies the rows for the test of the same
// name.
class TstCtl : public QObject
{
    Q_OBJECT

private slots:
    void commands_data();
    void commands();
    void helpForEveryCommand();
    void jsonAgreesWithTheSimulator();
    void csvHeaderAndRows();
    void silentModuleGivesUpAfterTheRetries();
    void vanishingModuleEndsWatchWithRowsIntact();
    void stopSignalCompletesTheCsv();
    void listenTakesEveryFrameUnasked();
    void lostOutputEndsWith74_data();
    void lostOutputEndsWith74();
    void portHeldByAnotherProgram();
    void permissionDeniedAdvisesSafely_data();
    void permissionDeniedAdvisesSafely();
    void captureReplaysAsTheModule();
    void networkPortThroughSer2Net();
};

// One row per behaviour: the simulator's switches ("none": no simulator),
// the arguments ({dev} is the simulator's device, also given as -p), the
// exit status, patterns that standard output, standard error and the
// simulator's log must match.
void TstCtl::commands_data()
{
    QTest::addColumn<QStringList>("sim");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::addColumn<QString>("simLog");

    // The \A and \z anchors make the whole of standard output exactly these four lines, not merely
    // contain them.
    const QString setPoints = QStringLiteral("\\Alaser 120\\nprobe 100\\npulse 100\\nraman 800\\n\\z");
    // Exactly nineteen lines, each a name, a signed decimal with a fraction, and one of the three
    // units.
    const QString nineteen = QStringLiteral("\\A(.+ -?\\d+\\.\\d+ (℃|dbm|ma)\\n){19}\\z");
    QTest::newRow("status: 19 readings") << QStringList() << QStringList {"status"} << 0 << nineteen << "^$"
                                         << "^query status$";
    QTest::newRow("params: 4 set-points") << QStringList() << QStringList {"params"} << 0 << setPoints << "^$"
                                          << "^query parameters$";
    QTest::newRow("set: written, read back")
        << QStringList() << QStringList {"set", "raman", "900"} << 0 << "\\nraman 900\\n"
        << "^$"
        << "set raman 900\\nquery parameters";
    // With --no-verify no parameter query follows the set, so the simulator logs one command
    // received and no frames sent.
    QTest::newRow("set --no-verify: written only")
        << QStringList() << QStringList {"set", "pulse", "0", "--no-verify"} << 0 << "^$"
        << "^$"
        << "set pulse-edfa 0\\nsent 0 status frames, 0 parameter frames; received 1 commands";
    // Values outside the range are refused before anything is written; the simulator's "received 0
    // commands" shows this.
    QTest::newRow("set above maximum: 64, nothing sent")
        << QStringList() << QStringList {"set", "laser", "181"} << kExitUsage << "^$"
        << "0 to 180.*nothing sent"
        << "received 0 commands";
    QTest::newRow("set negative: 64, nothing sent")
        << QStringList() << QStringList {"set", "laser", "-5"} << kExitUsage << "^$"
        << "laser set-point is a whole number of mA from 0 to 180, not \"-5\"; nothing sent"
        << "received 0 commands";
    // The value must be checked even when options come both before and after the command, and
    // "-0.5" must be taken as a value rather than as an option.
    QTest::newRow("set negative after the options: 64, nothing sent")
        << QStringList() << QStringList {"--timeout", "2", "set", "--no-verify", "raman", "-0.5"} << kExitUsage << "^$"
        << "from 0 to 1100, not \"-0.5\"; nothing sent"
        << "received 0 commands";
    QTest::newRow("set not a whole number: 64")
        << QStringList() << QStringList {"set", "laser", "12.7"} << kExitUsage << "^$"
        << "not \"12.7\""
        << "received 0 commands";
    // Beyond what a timer holds the time once wrapped round to 1 ms.
    QTest::newRow("watch --duration beyond 24 days: 64")
        << QStringList() << QStringList {"watch", "--duration", "2500000"} << kExitUsage << "^$"
        << "--duration .*at most 24 days"
        << "received 0 commands";
    // 2,500,000 s is 2.5e9 ms, above the 2,147,483,647 ms (about 24.8 days) that a signed 32-bit
    // millisecond count holds. --timeout is held to the same bound as --duration.
    QTest::newRow("status --timeout beyond 24 days: 64")
        << QStringList() << QStringList {"status", "--timeout", "2500000"} << kExitUsage << "^$"
        << "--timeout .*at most 24 days"
        << "received 0 commands";
    // --listen sends no queries, so a polling interval cannot go with it.
    QTest::newRow("watch --listen --interval: 64")
        << QStringList() << QStringList {"watch", "--listen", "--interval", "2"} << kExitUsage << "^$"
        << "--interval does not go with it"
        << "received 0 commands";
    // The single anchored line checks that standard error holds this one message and nothing else.
    QTest::newRow("watch --listen to a silent module: 75 after --timeout")
        << QStringList {"--silent"} << QStringList {"watch", "--listen", "--count", "1", "--timeout", "0.3"}
        << kExitNoAnswer << "^$"
        << "^dvs-ctl: /dev/pts/\\d+: no status frame within 0.3 s of listening\\n\\z"
        << "received 0 commands";
    QTest::newRow("pump on") << QStringList() << QStringList {"pump", "probe", "on"} << 0 << "^$"
                             << "^$"
                             << "^pump probe-edfa on$";
    // An empty log pattern makes commands() skip the simulator's log.
    QTest::newRow("unknown command: 64") << QStringList() << QStringList {"reboot"} << kExitUsage << "^$"
                                         << "unknown command"
                                         << "";
    // A one-second watch polling every 0.3 s with one 0.1 s try per poll: the first miss is
    // reported, one to three more lines may follow, and the log must show at least three queries.
    QTest::newRow("watch: a missed poll told, watching goes on")
        << QStringList {"--silent"}
        << QStringList {"watch", "--duration", "1", "--interval", "0.3", "--timeout", "0.1", "--retries", "0"} << 0
        << "^$"
        << "^dvs-ctl: /dev/pts/\\d+: poll 1 missed: no answer to the status query \\(1 try, 0.1 s\\)\\n(.*\\n){1,3}\\z"
        << "^query status\\nquery status\\nquery status\\n";
    // Each reading is a block: a UTC time ending in Z, nineteen reading lines and a blank line.
    // --count 2 gives exactly two blocks.
    QTest::newRow("watch: a block per reading")
        << QStringList() << QStringList {"watch", "--count", "2", "--interval", "0.1"} << 0
        << "\\A(\\d{4}-\\d\\d-\\d\\dT[\\d:.]+Z\\n(.+\\n){19}\\n){2}\\z"
        << "^$"
        << "";
    // "none" starts no simulator. The row gives its own -p, so commands() adds none.
    QTest::newRow("missing port: 69") << QStringList {"none"} << QStringList {"-p", "/dev/pts/99999", "status"}
                                      << kExitUnavailable << "^$"
                                      << "^dvs-ctl: /dev/pts/99999: no such port"
                                      << "";
    QTest::newRow("malformed network port: 64")
        << QStringList {"none"} << QStringList {"-p", "tcp://127.0.0.1", "status"} << kExitUsage << "^$"
        << "^dvs-ctl: tcp://127.0.0.1: not a network port: write tcp://HOST:PORT$"
        << "";
    QTest::newRow("no server on the network port: 69")
        << QStringList {"none"} << QStringList {"-p", "tcp://127.0.0.1:1", "status"} << kExitUnavailable << "^$"
        << "^dvs-ctl: tcp://127.0.0.1:1: connection refused"
        << "";
    // Names under .invalid are reserved never to resolve, so this failure does not depend on the
    // network.
    QTest::newRow("unknown host: 69") << QStringList {"none"}
                                      << QStringList {"-p", "tcp://no-such-host.invalid:4001", "status"}
                                      << kExitUnavailable << "^$"
                                      << "^dvs-ctl: tcp://no-such-host.invalid:4001: no such host"
                                      << "";
    // Only the start of the message is fixed; the reason after "cannot replay: " is not checked.
    QTest::newRow("missing capture: 69") << QStringList {"none"}
                                         << QStringList {"-p", "replay:/nonexistent/session.cap", "status"}
                                         << kExitUnavailable << "^$"
                                         << "^dvs-ctl: replay:/nonexistent/session.cap: cannot replay: "
                                         << "";
    QTest::newRow("capture without a file: 64") << QStringList() << QStringList {"capture"} << kExitUsage << "^$"
                                                << "capture takes one FILE"
                                                << "received 0 commands";
    // With no -p, and DVS_PORT removed by ctlEnvironment, the message must name the variable.
    QTest::newRow("no port at all: 64") << QStringList {"none"} << QStringList {"status"} << kExitUsage << "^$"
                                        << "DVS_PORT"
                                        << "";
    // The simulator's --garbage, --split and --unknown-type switches disturb the line, but the
    // output must still match the clean answers exactly.
    QTest::newRow("garbage before answers: still right")
        << QStringList {"--garbage"} << QStringList {"params"} << 0 << setPoints << "^$"
        << "";
    QTest::newRow("split answers: still right")
        << QStringList {"--split"} << QStringList {"params"} << 0 << setPoints << "^$"
        << "";
    QTest::newRow("unknown frame before answers: still right")
        << QStringList {"--unknown-type"} << QStringList {"status"} << 0 << nineteen << "^$"
        << "";
    QTest::newRow("flooding module: the answer among the frames")
        << QStringList {"--flood", "--quiet"} << QStringList {"set", "probe", "150"} << 0 << "\\nprobe 150\\n"
        << "^$"
        << "";
}

void TstCtl::commands()
{
    QFETCH(QStringList, sim);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(QString, simLog);

    // Only the exact one-element list {"none"} means running with no simulator.
    const bool withSimulator = sim != QStringList {"none"};
    std::unique_ptr<SimProcess> module;
    if (withSimulator) {
        module = std::make_unique<SimProcess>(sim);
        QVERIFY(module->device().startsWith("/dev/pts/"));
        // -p is prepended only when the row has none, so a row naming its own port keeps it.
        if (!arguments.contains("-p"))
            arguments = QStringList {"-p", module->device()} + arguments;
    }
    const Run run = runCtl(arguments);
    // describe(run) prints the run's details when the check fails.
    QVERIFY2(run.exitCode == exitCode, qPrintable(describe(run)));
    // MultilineOption makes ^ and $ match at every line, while \A and \z still anchor the whole
    // text. Rows use \A and \z where the output must match exactly.
    const QRegularExpression::PatternOption multiline = QRegularExpression::MultilineOption;
    QVERIFY2(QRegularExpression(out, multiline).match(run.out).hasMatch(), qPrintable(describe(run)));
    QVERIFY2(QRegularExpression(err, multiline).match(run.err).hasMatch(), qPrintable(describe(run)));
    // stop() ends the simulator and returns its log. It is called only when the row gives a
    // pattern to check.
    if (withSimulator && !simLog.isEmpty()) {
        const QString log = module->stop();
        QVERIFY2(QRegularExpression(simLog, multiline).match(log).hasMatch(), qPrintable(log));
    }
}

void TstCtl::helpForEveryCommand()
{
    const Run program = runCtl({"--help"});
    QCOMPARE(program.exitCode, 0);
    QVERIFY2(program.out.startsWith("Usage: dvs-ctl "), qPrintable(program.out));
    // Each command must appear in the main help as a line indented by two spaces. Its own --help
    // must start with its usage line, hold an Example block and write nothing to standard error.
    for (const char *command : {"ports", "status", "params", "set", "pump", "watch", "capture"}) {
        QVERIFY2(program.out.contains(QStringLiteral("\n  %1 ").arg(command)), command);
        const Run help = runCtl({command, "--help"});
        QCOMPARE(help.exitCode, 0);
        QVERIFY2(help.out.startsWith(QStringLiteral("Usage: dvs-ctl [options] %1").arg(command)), qPrintable(help.out));
        QVERIFY2(help.out.contains(QRegularExpression(QStringLiteral("\\nExample:\\n  .*dvs-ctl .*%1").arg(command))),
            qPrintable(help.out));
        QVERIFY2(help.err.isEmpty(), qPrintable(help.err));
    }
    const Run version = runCtl({"--version"});
    QCOMPARE(version.exitCode, 0);
    // PROJECT_VERSION is a string macro joined to the literal at compile time.
    QCOMPARE(version.out, QStringLiteral("dvs-ctl " PROJECT_VERSION "\n"));
}

// What the simulator holds comes back through --json: the set-points as
// written, and the laser's drive current reaching its set-point once its
// pump is on.
void TstCtl::jsonAgreesWithTheSimulator()
{
    SimProcess module;
    // The port is passed through DVS_PORT instead of -p, which also checks that the variable is
    // read.
    const QStringList env {"DVS_PORT=" + module.device()};
    QCOMPARE(runCtl({"set", "laser", "150"}, env).exitCode, 0);
    // 1100 is the upper end of raman's range, per the message checked in commands_data. With
    // --no-verify the value is written without a read-back.
    QCOMPARE(runCtl({"set", "raman", "1100", "--no-verify"}, env).exitCode, 0);

    const Run params = runCtl({"params", "--json"}, env);
    QCOMPARE(params.exitCode, 0);
    // Exactly one newline, at the end: --json prints a single line holding one object.
    QVERIFY2(params.out.endsWith('\n') && params.out.count('\n') == 1, qPrintable(params.out));
    const QJsonObject p = parseJsonLine(params.out);
    QCOMPARE(p.value("laser_setpoint_mA").toVariant(), QVariant(150));
    QCOMPARE(p.value("probe_setpoint_mA").toVariant(), QVariant(100));
    QCOMPARE(p.value("pulse_setpoint_mA").toVariant(), QVariant(100));
    QCOMPARE(p.value("raman_setpoint_mA").toVariant(), QVariant(1100));
    QVERIFY(QDateTime::fromString(p.value("received").toString(), Qt::ISODateWithMs).isValid());

    QCOMPARE(runCtl({"pump", "laser", "on"}, env).exitCode, 0);
    QJsonObject status;
    // Runs status again and again until the laser's current passes 148, or until 10 s have passed.
    // The assignment inside the condition keeps the last reading for the checks that follow.
    QTRY_VERIFY_WITH_TIMEOUT(
        (status = parseJsonLine(runCtl({"status", "--json"}, env).out)).value("laser_current_mA").toDouble() > 148,
        10000);
    // QJsonObject::keys() returns its keys sorted, so the expected list is sorted too before they
    // are compared.
    QStringList keys = readingKeys() << "received";
    keys.sort();
    QCOMPARE(status.keys(), keys);
    for (const QString &key : readingKeys())
        QVERIFY2(status.value(key).isDouble(), qPrintable(key));
    QVERIFY(qAbs(status.value("laser_current_mA").toDouble() - 150) < 2);
    // Raman's pump is never switched on in this test, so its current must read exactly zero.
    QCOMPARE(status.value("raman_current_mA").toDouble(), 0.0); // its pump is off
}

void TstCtl::csvHeaderAndRows()
{
    SimProcess module;
    QTemporaryDir dir;
    const QString path = dir.filePath("run.csv");
    const Run run = runCtl({"-p", module.device(), "watch", "--count", "3", "--interval", "0.1", "--csv", path});
    QVERIFY2(run.exitCode == 0, qPrintable(describe(run)));
    QVERIFY2(run.out.isEmpty(), qPrintable(run.out)); // the readings went to the file
    // Exactly three whole rows, matching --count 3, with the header first and the last row ending
    // in a newline.
    QCOMPARE(wholeCsvRows(fileText(path)), 3);

    // "-" is standard output, the same rows.
    const Run toStdout = runCtl({"-p", module.device(), "watch", "--count", "2", "--interval", "0.1", "--csv", "-"});
    QCOMPARE(toStdout.exitCode, 0);
    QCOMPARE(wholeCsvRows(toStdout.out), 2);
}

// Each try waits the time-out; the last ends the command with 75, soon after
// timeout × (retries + 1), and the module has heard every try.
void TstCtl::silentModuleGivesUpAfterTheRetries()
{
    SimProcess module({"--silent"});
    // --retries 2 means three tries in all, each waiting 0.3 s.
    const Run run = runCtl({"-p", module.device(), "status", "--timeout", "0.3", "--retries", "2"});
    QVERIFY2(run.exitCode == kExitNoAnswer, qPrintable(describe(run)));
    QVERIFY2(run.err.contains("no answer to the status query (3 tries, 0.3 s each)"), qPrintable(run.err));
    // The tries are counted, not timed: the module heard exactly three. No
    // timer fires early, so the three waits take at least their 0.9 s. The
    // upper bound is a stated margin, not a measurement: the sanitizer build
    // starting on a loaded 2-core machine has taken over 2 s, so it only
    // catches a client that keeps waiting after its last try.
    QVERIFY2(run.elapsedMs >= 900, qPrintable(QString::number(run.elapsedMs)));
    QVERIFY2(run.elapsedMs < 900 + 20000, qPrintable(QString::number(run.elapsedMs)));
    // Stopping the simulator returns its log, which must show that every try reached it.
    const QString log = module.stop();
    QVERIFY2(log.contains("received 3 commands"), qPrintable(log));
}

void TstCtl::vanishingModuleEndsWatchWithRowsIntact()
{
    SimProcess module({"--vanish-after", "1"});
    QTemporaryDir dir;
    const QString path = dir.filePath("run.csv");
    const Run run = runCtl({"-p", module.device(), "watch", "--interval", "0.1", "--csv", path});
    // A module that goes away mid-watch ends the run with the I/O error status, not as a usage or
    // no-answer failure.
    QVERIFY2(run.exitCode == kExitIoError, qPrintable(describe(run)));
    QVERIFY2(run.err.contains(module.device() + ": the device went away"), qPrintable(run.err));
    const QString text = fileText(path);
    // The rows written before the loss must survive whole, and the file must end on a newline.
    QVERIFY2(wholeCsvRows(text) >= 3, qPrintable(text)); // about 9 polls in the second
}

// Rows reach the file while watch runs (flushed at least once a second), and
// SIGTERM ends it with 0 and every row whole.
void TstCtl::stopSignalCompletesTheCsv()
{
    SimProcess module;
    QTemporaryDir dir;
    const QString path = dir.filePath("run.csv");
    QProcess watch;
    // There is no --count here, so the watch runs until it is signalled. That is why the process
    // is started directly instead of through runCtl.
    startCtl(&watch, {"-p", module.device(), "watch", "--interval", "0.05", "--csv", path});
    QVERIFY(watch.waitForStarted(5000));
    // A header and three rows already in the file while the program still runs show that rows are
    // written out before the program exits.
    QTRY_VERIFY_WITH_TIMEOUT(fileText(path).count('\n') >= 4, 10000);
    QCOMPARE(watch.state(), QProcess::Running);
    ::kill(pid_t(watch.processId()), SIGTERM);
    QVERIFY(watch.waitForFinished(5000));
    QCOMPARE(watch.exitStatus(), QProcess::NormalExit);
    QCOMPARE(watch.exitCode(), 0);
    const QString text = fileText(path);
    QVERIFY2(wholeCsvRows(text) >= 3, qPrintable(text));
}

// --listen sends nothing: the module, set flooding by an earlier command,
// is only heard. Its log shows that one command and no other.
void TstCtl::listenTakesEveryFrameUnasked()
{
    SimProcess module({"--flood"});
    QCOMPARE(runCtl({"-p", module.device(), "pump", "raman", "on"}).exitCode, 0);
    const Run run = runCtl({"-p", module.device(), "watch", "--listen", "--count", "50", "--json"});
    QVERIFY2(run.exitCode == 0, qPrintable(describe(run)));
    // trimmed() removes the final newline, so no empty piece is counted among the fifty lines.
    const QStringList lines = run.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 50);
    for (const QString &line : lines)
        QVERIFY2(parseJsonLine(line).contains("module_temperature_C"), qPrintable(line));
    const QString log = module.stop();
    // The log must run in this order, and "received 1 commands" shows that the watch itself sent
    // nothing.
    QVERIFY2(log.contains(
                 QRegularExpression("^pump raman on\\nflooding status frames at line rate\\nsent \\d+ status frames, "
                                    "0 parameter frames; received 1 commands",
                     QRegularExpression::MultilineOption)),
        qPrintable(log));
}

// Output that cannot be written ends every command with 74 and the reason,
// never with 0 and the output lost: standard output on /dev/full (a full
// medium), or in a file beyond the size this process may write (as a full
// disk stops it, with EFBIG where a disk gives ENOSPC).
void TstCtl::lostOutputEndsWith74_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("toFile");
    // These include --version and --help, which write output without needing the module.
    const QList<QStringList> commands {{"ports"}, {"status"}, {"params", "--json"}, {"set", "laser", "120"},
        {"watch", "--count", "1"}, {"--version"}, {"status", "--help"}};
    for (const QStringList &command : commands) {
        QTest::newRow(qPrintable(command.join(' ') + " > /dev/full")) << command << false;
        QTest::newRow(qPrintable(command.join(' ') + " > a full file")) << command << true;
    }
}

void TstCtl::lostOutputEndsWith74()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, toFile);
    SimProcess module;
    QTemporaryDir dir;
    QProcess process;
    // The file holds 4 KiB already and may grow by 8 bytes: the program's
    // own small files (the port's lock file) are still written.
    const qint64 held = 4096;
    QFile out(dir.filePath("out.txt"));
    // Writes exactly `held` bytes, so the size limit set below leaves 8 bytes of room.
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(QByteArray(held, 'x')) == held);
    out.close();
    // Append makes the program's output start after the 4 KiB already in the file, so it meets the
    // limit within a few bytes.
    if (toFile)
        process.setStandardOutputFile(out.fileName(), QIODevice::Append);
    else
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
    {
        // Inherited by the program; the simulator started before it.
        std::unique_ptr<FileSizeLimit> limit(toFile ? new FileSizeLimit(held + 8) : nullptr);
        startCtl(&process, QStringList {"-p", module.device()} + arguments, {"DVS_EXTRA_PORTS=" + module.device()});
        QVERIFY(process.waitForStarted(10000));
    }
    // The program must end by itself; a hang counts as a failure after 60 s.
    QVERIFY(process.waitForFinished(60000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == kExitIoError,
        qPrintable(QStringLiteral("exit %1: %2").arg(process.exitCode()).arg(err)));
    // The reason must be the last line of standard error, so no later message can hide it.
    QVERIFY2(
        err.contains(QRegularExpression("^dvs-ctl: .*cannot write the (output|readings): .+\\n\\z")), qPrintable(err));
}

void TstCtl::portHeldByAnotherProgram()
{
    SimProcess module;
    // The test holds the port itself, so the message must name this test program and its pid.
    QSerialPort holder(module.device());
    QVERIFY(holder.open(QIODevice::ReadWrite));
    const Run run = runCtl({"-p", module.device(), "status"});
    QVERIFY2(run.exitCode == kExitUnavailable, qPrintable(describe(run)));
    QVERIFY2(run.err.contains(
                 QStringLiteral("held by another program (tst_ctl, pid %1)").arg(QCoreApplication::applicationPid())),
        qPrintable(run.err));
    holder.close();
    // Once the port is released, the same command succeeds, so the earlier failure came only from
    // the hold.
    QCOMPARE(runCtl({"-p", module.device(), "status"}).exitCode, 0);
}

// Only root can make a user that lacks access; setpriv (util-linux) runs the
// program as nobody, against the simulator's device given each owner group
// and mode. A group is advised only when it may read and write the device,
// and never root.
void TstCtl::permissionDeniedAdvisesSafely_data()
{
    QTest::addColumn<QString>("groupName");
    QTest::addColumn<uint>("mode");
    QTest::addColumn<QString>("advice");

    // The advice when no group can be joined: change the permissions, for example with a udev rule
    // matching either pts/N or a bare number.
    const QString change = QStringLiteral("permissions must change; e.g. a udev rule that gives it to dialout "
                                          "\\(echo 'KERNEL==\"pts/\\d+\"|KERNEL==\"\\d+\"");
    // Group dialout with read and write access (0660) is the only row where joining the group
    // would give access, so only here is joining advised.
    QTest::newRow("dialout, read and write: join it") << "dialout" << 0660u
                                                      << "the device belongs to group dialout; add yourself to it "
                                                         "\\(sudo usermod -aG dialout \\$USER\\) and log in again";
    // The root group, the owner-only mode 0600 and the write-only tty group (0620) must all get
    // the permissions advice instead.
    QTest::newRow("root: never join it") << "root" << 0660u << change;
    QTest::newRow("root, owner only") << "root" << 0600u << change;
    QTest::newRow("tty, write only") << "tty" << 0620u << change;
}

void TstCtl::permissionDeniedAdvisesSafely()
{
    QFETCH(QString, groupName);
    QFETCH(uint, mode);
    QFETCH(QString, advice);
    // Changing the device's owner and running as another user both need root.
    if (::geteuid() != 0)
        QSKIP("needs root, to run the program as a user without access to the device");
    const QString setpriv = QStandardPaths::findExecutable("setpriv");
    if (setpriv.isEmpty())
        QSKIP("needs setpriv (util-linux)");
    // getgrnam returns null when the group does not exist on this system.
    const group *g = ::getgrnam(qPrintable(groupName));
    if (!g)
        QSKIP("no such group here");
    SimProcess module;
    const QByteArray device = QFile::encodeName(module.device());
    // Owner uid 0 and the row's group, then the row's mode.
    QCOMPARE(::chown(device.constData(), 0, g->gr_gid), 0);
    QCOMPARE(::chmod(device.constData(), mode), 0);

    QProcess process;
    // Runs as nobody with the nogroup group and no supplementary groups. Such a user belongs to
    // none of the rows' groups, so none of the modes grants access to the device.
    process.start(
        setpriv, {"--reuid=nobody", "--regid=nogroup", "--clear-groups", CTL_PROGRAM, "-p", module.device(), "status"});
    QVERIFY(process.waitForFinished(30000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    // Skips the row when setpriv itself cannot run the program, which says nothing about the
    // advice.
    if (err.contains("Permission denied") && err.contains("setpriv"))
        QSKIP("nobody may not run the program from this build directory");
    QVERIFY2(process.exitCode() == kExitNoPermission, qPrintable(err));
    QVERIFY2(err.contains(QRegularExpression(advice)), qPrintable(err));
    // No row may advise joining root or tty, whatever the mode.
    QVERIFY2(!err.contains("-aG root") && !err.contains("-aG tty"), qPrintable(err));
}

// A capture of a watch against the simulator plays back as the module, both
// as the port "replay:FILE" and through dvs-module-sim --replay: the first
// status query gets the first reading of the live session.
void TstCtl::captureReplaysAsTheModule()
{
    QTemporaryDir dir;
    const QString capture = dir.filePath(QStringLiteral("session.cap"));
    SimProcess live;
    const Run watched =
        runCtl({"-p", live.device(), "capture", capture, "--count", "2", "--interval", "0.1", "--json"});
    QVERIFY2(watched.exitCode == 0, qPrintable(describe(watched)));
    const QStringList lines = watched.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QJsonObject first = parseJsonLine(lines.first());
    QVERIFY(first.contains(QStringLiteral("received")));
    // The receive time differs between the live run and the replays, so it is removed before the
    // readings are compared.
    first.remove(QStringLiteral("received"));
    QFile file(capture);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // The capture must start with its header line.
    QVERIFY2(text.startsWith("# dvs-capture 1\n"), text.constData());
    QCOMPARE(text.count(" > 55aaffffff021b0000ab65\n"), 2);

    // Strips the receive time from a replayed status line so it can be compared with the live
    // first reading.
    const auto firstReading = [](const Run &run) {
        QJsonObject reading = parseJsonLine(run.out.trimmed());
        reading.remove(QStringLiteral("received"));
        return reading;
    };
    // The "replay:" prefix makes the file itself serve as the port, with no simulator process.
    const Run fromFile = runCtl({"-p", QStringLiteral("replay:") + capture, "status", "--json"});
    QVERIFY2(fromFile.exitCode == 0, qPrintable(describe(fromFile)));
    QCOMPARE(firstReading(fromFile), first);

    // The same capture played by the simulator on a pseudo-terminal must give the same first
    // reading.
    SimProcess replaying({"--replay", capture});
    QVERIFY(replaying.device().startsWith("/dev/pts/"));
    const Run fromSimulator = runCtl({"-p", replaying.device(), "status", "--json"});
    QVERIFY2(fromSimulator.exitCode == 0, qPrintable(describe(fromSimulator)));
    QCOMPARE(firstReading(fromSimulator), first);
}

// The simulator behind a real ser2net: the same commands by a tcp:// port.
void TstCtl::networkPortThroughSer2Net()
{
    // Skips the test instead of failing it when ser2net is missing.
    if (!Ser2NetServer::isInstalled())
        QSKIP("ser2net is not installed (tools/setup.sh installs it)");
    SimProcess module;
    Ser2NetServer server(module.device());
    // server.log() is printed when the server fails to start.
    QVERIFY2(server.start(), qPrintable(server.log()));
    const Run status = runCtl({"-p", server.portName(), "status"});
    QVERIFY2(status.exitCode == 0, qPrintable(describe(status)));
    // Plain status prints one line per reading, so the newlines count kStatusFieldCount.
    QCOMPARE(status.out.count('\n'), dvs::kStatusFieldCount);
    const Run set = runCtl({"set", "raman", "700"}, {QStringLiteral("DVS_PORT=") + server.portName()});
    QVERIFY2(set.exitCode == 0, qPrintable(describe(set)));
    QVERIFY2(set.out.contains("\nraman 700\n"), qPrintable(describe(set)));
    // The simulator's log shows that the set travelled through the network port and reached the
    // module.
    QVERIFY(module.stop().contains("set raman 700"));
}

// Provides a main() with a QCoreApplication, without a GUI, that runs every private slot of
// TstCtl.
QTEST_GUILESS_MAIN(TstCtl)
#include "tst_ctl.moc"
