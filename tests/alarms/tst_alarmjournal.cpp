// The journal: its rows for a scripted sequence, a file per day, a full disk
// reported once without stopping anything, and a killed program losing no
// more than the rows not yet synced.
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "alarms/alarmjournal.h"
#include "device/readingtable.h"
#include "tests/support/clockedalarmengine.h"
#include "tests/support/filesizelimit.h"

namespace {

const int kLaserTemperature = int(dvs::StatusField::LaserTemperature);
// Fixed wall time with an eight-hour offset. Row times print from it, as in the expected text.
const QDateTime kOrigin(QDate(2026, 12, 16), QTime(10, 11, 12, 345), Qt::OffsetFromUTC, 8 * 3600);

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so a missing file compares unequal to any
    // expected rows.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestAlarmJournal : public QObject
{
    Q_OBJECT

private slots:
    void rowsOfAScriptedSequence();
    void fieldsAreQuotedAsRfc4180Says();
    void outsideTextsNeverRunAsFormulas_data();
    void outsideTextsNeverRunAsFormulas();
    void eachDayHasItsFile();
    void aRestartAppendsWithoutASecondHeader();
    void fullDiskIsReportedOnceAndNothingStops();
    void folderThatCannotBeMadeSaysWhy();
    void chatterRowsCountTheChanges();
    void aDayStopsAtItsBoundWithANotice();
    void killedProgramKeepsEverythingSynced();
};

void TestAlarmJournal::rowsOfAScriptedSequence()
{
    QTemporaryDir dir;
    // The expected rows place sample 1000 one second after kOrigin, so this engine's clock starts
    // at kOrigin.
    ClockedAlarmEngine e(kOrigin);
    dvs::AlarmJournal journal(dir.path());
    // The journal watches before setLimits, so the limits_changed row comes first.
    journal.watch(&e.engine);
    dvs::AlarmLimits limits {};
    limits[size_t(kLaserTemperature)].hi = 60;
    limits[size_t(kLaserTemperature)].hihi = 70;
    e.engine.setLimits(limits);
    // Written with one decimal as 61.3, while the limit prints as 60.
    e.sample(1000, 61.26);
    e.sample(2000, 72);
    e.engine.acknowledge(kLaserTemperature);
    // Acknowledged and then below hi, the alarm is logged straight to normal.
    e.sample(3000, 59);
    e.engine.shelve(kLaserTemperature, 60'000);
    // The clock moves on before the remote unshelve. Its row carries the client name in the user
    // column instead of the system user.
    e.nowMs = 4000;
    e.engine.unshelve(kLaserTemperature, QStringLiteral("mqtt:station-7"));
    e.engine.setPortLost(true);
    // Rows are buffered, and flush writes them before the file is read.
    journal.flush();

    // The user column of locally made rows.
    const QString user = dvs::AlarmJournal::systemUser();
    QVERIFY(!user.isEmpty());
    const QByteArray expected = "\xEF\xBB\xBF"
                                "time,key,caption,event,level,limit,value,state,user\r\n"
                                "2026-12-16T10:11:12.345+08:00,,,limits_changed,,,,," +
        user.toUtf8() +
        "\r\n"
        "2026-12-16T10:11:13.345+08:00,laser_temperature_C,Unl激光器温度,raised,hi,60,61.3,active_unacknowledged," +
        user.toUtf8() +
        "\r\n"
        "2026-12-16T10:11:14.345+08:00,laser_temperature_C,Unl激光器温度,escalated,hihi,70,72.0,active_"
        "unacknowledged," +
        user.toUtf8() +
        "\r\n"
        "2026-12-16T10:11:14.345+08:00,laser_temperature_C,Unl激光器温度,acknowledged,hihi,70,72.0,active_"
        "acknowledged," +
        user.toUtf8() +
        "\r\n"
        "2026-12-16T10:11:15.345+08:00,laser_temperature_C,Unl激光器温度,cleared,hihi,70,59.0,normal," +
        user.toUtf8() +
        "\r\n"
        "2026-12-16T10:11:15.345+08:00,laser_temperature_C,Unl激光器温度,shelved,hihi,70,59.0,shelved," +
        user.toUtf8() +
        "\r\n"
        "2026-12-16T10:11:16.345+08:00,laser_temperature_C,Unl激光器温度,unshelved,hihi,70,59.0,normal,"
        "mqtt:station-7\r\n"
        "2026-12-16T10:11:16.345+08:00,no_data,无数据,raised,no_data,3,1.0,active_unacknowledged," +
        user.toUtf8() + "\r\n";
    QCOMPARE(
        QString::fromUtf8(readAll(dir.filePath(QStringLiteral("alarms-2026-12-16.csv")))), QString::fromUtf8(expected));
}

void TestAlarmJournal::fieldsAreQuotedAsRfc4180Says()
{
    QTemporaryDir dir;
    dvs::AlarmJournal journal(dir.path());
    // From the expected row, the first argument goes to the user column, the command to the
    // caption and the result to the value. A field holding a quote or a comma is enclosed in
    // quotes, and its inner quotes are doubled.
    journal.recordCommand(QStringLiteral("client \"a\",b"), QStringLiteral("set laser 120"), QStringLiteral("done"));
    journal.flush();
    // Split on '\n' gives three parts: the header, the row, and the empty text after the last line
    // break.
    const QList<QByteArray> lines = readAll(journal.pathFor(QDate::currentDate())).split('\n');
    QCOMPARE(lines.size(), 3);
    // Each part keeps the '\r' of its CRLF line end.
    QVERIFY2(lines.at(1).endsWith(",command,set laser 120,command,,,done,,\"client \"\"a\"\",b\"\r"),
        lines.at(1).constData());
}

// A remote user's name or command opens in a spreadsheet as the text it is;
// the numbers the journal formats itself (a negative reading) stay numbers.
void TestAlarmJournal::outsideTextsNeverRunAsFormulas_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("field");
    // The leading '=' gets an apostrophe. The field's quotes and comma then make it quoted, with
    // doubled inner quotes.
    QTest::newRow("equals") << "=HYPERLINK(\"http://x\",\"y\")"
                            << QByteArray("\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"");
    QTest::newRow("plus") << "+1+1" << QByteArray("'+1+1");
    QTest::newRow("minus") << "-2+3" << QByteArray("'-2+3");
    QTest::newRow("at") << "@SUM(1)" << QByteArray("'@SUM(1)");
    QTest::newRow("tab") << "\tcmd" << QByteArray("'\tcmd");
    // The carriage return gets an apostrophe and also forces quoting.
    QTest::newRow("carriage return") << "\rcmd" << QByteArray("\"'\rcmd\"");
    // An '=' that is not the first character leaves the text unchanged.
    QTest::newRow("plain") << "mqtt:admin=1" << QByteArray("mqtt:admin=1");
}

void TestAlarmJournal::outsideTextsNeverRunAsFormulas()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, field);
    QTemporaryDir dir;
    dvs::AlarmJournal journal(dir.path());
    // The same text goes in as user, command and result, so all three columns are checked.
    journal.recordCommand(text, text, text);
    dvs::AlarmTransition t;
    t.alarm = kLaserTemperature;
    t.time = QDateTime::currentDateTime();
    // Numbers the journal formats itself. A negative value must not get the apostrophe.
    t.value = -3.25;
    t.limit = -3;
    t.by = text;
    journal.record(t);
    journal.flush();
    const QByteArray all = readAll(journal.pathFor(QDate::currentDate()));
    // Skips the header line.
    const QList<QByteArray> lines = all.mid(all.indexOf("\r\n") + 2).split('\n');
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines.at(0).endsWith(",command," + field + ",command,,," + field + ",," + field + "\r"),
        lines.at(0).constData());
    // -3.25 printed with one decimal may round either way, so both forms are accepted.
    QVERIFY2(lines.at(1).contains(",-3,-3.3,") || lines.at(1).contains(",-3,-3.2,"), lines.at(1).constData());
    QVERIFY2(lines.at(1).endsWith("," + field + "\r"), lines.at(1).constData());
}

void TestAlarmJournal::eachDayHasItsFile()
{
    QTemporaryDir dir;
    dvs::AlarmJournal journal(dir.path());
    dvs::AlarmTransition t;
    t.alarm = 0;
    // One millisecond before midnight. The next record falls on the following day and must go to a
    // file of its own.
    t.time = QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999), Qt::OffsetFromUTC, 3600);
    journal.record(t);
    t.time = t.time.addMSecs(1);
    journal.record(t);
    journal.flush();
    for (const char *day : {"2026-12-31", "2027-01-01"}) {
        const QByteArray text = readAll(dir.filePath(QStringLiteral("alarms-%1.csv").arg(QLatin1String(day))));
        QCOMPARE(text.count("\r\n"), 2); // the header, one row
        QVERIFY(text.startsWith("\xEF\xBB\xBFtime,"));
        QVERIFY(text.contains(day));
    }
}

void TestAlarmJournal::aRestartAppendsWithoutASecondHeader()
{
    QTemporaryDir dir;
    dvs::AlarmTransition t;
    t.alarm = 3;
    t.time = kOrigin;
    for (int run = 0; run < 2; ++run) {
        dvs::AlarmJournal journal(dir.path());
        journal.record(t);
    } // each flushes on destruction
    const QByteArray text = readAll(dir.filePath(QStringLiteral("alarms-2026-12-16.csv")));
    // The second journal appends to the existing file and writes no second header.
    QCOMPARE(text.count("time,key"), 1);
    // Three line ends: the header and one row from each run.
    QCOMPARE(text.count("\r\n"), 3);
}

void TestAlarmJournal::fullDiskIsReportedOnceAndNothingStops()
{
    QTemporaryDir dir;
    dvs::AlarmJournal journal(dir.path());
    QSignalSpy failed(&journal, &dvs::AlarmJournal::failed);
    QSignalSpy synced(&journal, &dvs::AlarmJournal::synced);
    dvs::AlarmTransition t;
    t.alarm = 5;
    t.time = kOrigin;
    journal.record(t);
    journal.flush();
    const QString path = dir.filePath(QStringLiteral("alarms-2026-12-16.csv"));
    const QByteArray before = readAll(path);
    {
        // A file-size limit just 10 bytes past the current size, too small for a whole row. The
        // three writes below fail.
        FileSizeLimit limit(rlim_t(before.size() + 10)); // no room for a whole row
        for (int i = 0; i < 3; ++i) {
            journal.record(t);
            journal.flush();
        }
    }
    // Three failed flushes give one signal.
    QCOMPARE(failed.count(), 1);
    // The message begins with the file's native path.
    QVERIFY2(failed.at(0).at(0).toString().startsWith(QDir::toNativeSeparators(path)),
        qPrintable(failed.at(0).at(0).toString()));
    QCOMPARE(readAll(path), before); // no half row
    // Room again: the rows kept meanwhile go out, and a new failure would be told again.
    journal.record(t);
    journal.flush();
    // After the limit is lifted, the three rows kept meanwhile and the new one go out: the header
    // and first row plus 4.
    QCOMPARE(readAll(path).count("\r\n"), 2 + 4);
    // synced carries the total rows written so far: 1 + 4 = 5.
    QCOMPARE(synced.last().at(0).toLongLong(), 5);
    QCOMPARE(failed.count(), 1);
}

// A folder that cannot be made (sysfs refuses every new folder, even to
// root) is told with the system's reason, not as a missing file.
void TestAlarmJournal::folderThatCannotBeMadeSaysWhy()
{
    const QString folder = QStringLiteral("/sys/dvs-journal-test/journal");
    // If the path already exists, this system accepts folders there and the test cannot apply.
    if (QFileInfo(QStringLiteral("/sys/dvs-journal-test")).exists())
        QSKIP("/sys takes new folders here");
    dvs::AlarmJournal journal(folder);
    QSignalSpy failed(&journal, &dvs::AlarmJournal::failed);
    dvs::AlarmTransition t;
    t.alarm = 5;
    t.time = kOrigin;
    journal.record(t);
    journal.flush();
    QCOMPARE(failed.count(), 1);
    const QString said = failed.at(0).at(0).toString();
    QVERIFY2(
        said.contains(QLatin1String("cannot create the folder /sys/dvs-journal-test/journal: ")), qPrintable(said));
    // The message must carry the system's reason, not a missing-file error.
    QVERIFY2(!said.contains(QLatin1String("No such file")), qPrintable(said));
}

void TestAlarmJournal::chatterRowsCountTheChanges()
{
    QTemporaryDir dir;
    dvs::AlarmJournal journal(dir.path());
    dvs::AlarmTransition t;
    t.alarm = kLaserTemperature;
    t.time = kOrigin;
    t.event = dvs::AlarmEvent::ChatterSummary;
    t.level = dvs::AlarmLevel::Hi;
    t.limit = 60;
    t.value = 61.3;
    t.state = dvs::AlarmState::ActiveUnacknowledged;
    // In a chatter summary row, the value column holds this change count instead of the reading's
    // value.
    t.changes = 1234;
    journal.record(t);
    journal.flush();
    const QByteArray text = readAll(dir.filePath(QStringLiteral("alarms-2026-12-16.csv")));
    QVERIFY2(text.contains(",laser_temperature_C,Unl激光器温度,chatter_summary,hi,60,1234,active_unacknowledged,"),
        text.constData());
}

// However many rows come, a day's file stops below its bound with a row that
// says so, told once; the next day has a file of its own again.
void TestAlarmJournal::aDayStopsAtItsBoundWithANotice()
{
    QTemporaryDir dir;
    dvs::AlarmJournal journal(dir.path());
    const qint64 bound = 4096;
    journal.setMaxDayBytes(bound);
    QSignalSpy full(&journal, &dvs::AlarmJournal::full);
    dvs::AlarmTransition t;
    t.alarm = kLaserTemperature;
    t.time = kOrigin;
    t.value = 61;
    // A thousand identical rows far exceed the 4096-byte bound.
    for (int i = 0; i < 1000; ++i)
        journal.record(t);
    journal.flush();
    const QString path = dir.filePath(QStringLiteral("alarms-2026-12-16.csv"));
    const QByteArray text = readAll(path);
    // The file stops at or below the bound but well past half of it.
    QVERIFY2(text.size() <= bound && text.size() > bound / 2, qPrintable(QString::number(text.size())));
    const QList<QByteArray> rows = text.trimmed().split('\n');
    // The last row is the notice: key "journal", event journal_full, with the bound in the limit
    // column.
    QVERIFY2(rows.last().contains(",journal,,journal_full,,4096,,,"), rows.last().constData());
    QCOMPARE(full.count(), 1);
    QCOMPARE(full.at(0).at(0).toString(), path);
    QCOMPARE(text.count("journal_full"), 1);

    // On the next day a new file is opened, the full file stays unchanged, and no second full
    // signal is sent.
    t.time = kOrigin.addDays(1);
    journal.record(t);
    journal.flush();
    QCOMPARE(readAll(path), text);
    QCOMPARE(readAll(dir.filePath(QStringLiteral("alarms-2026-12-17.csv"))).count("\r\n"), 2);
    QCOMPARE(full.count(), 1);
}

void TestAlarmJournal::killedProgramKeepsEverythingSynced()
{
    QTemporaryDir dir;
    QProcess child;
    // JOURNAL_CHILD is the helper program. It receives the folder and prints "row N" and "synced
    // N" lines as it records and syncs.
    child.start(QStringLiteral(JOURNAL_CHILD), {dir.path()});
    QVERIFY(child.waitForStarted());
    qint64 syncedRows = 0, rowsAnnounced = 0;
    int syncs = 0;
    // Two syncs while the child runs on: it syncs by itself, without being stopped.
    QElapsedTimer waited;
    waited.start();
    // Reads until two syncs are seen or 60 s pass, waiting at most a second for each new output.
    while (syncs < 2 && waited.elapsed() < 60'000) {
        if (!child.canReadLine() && !child.waitForReadyRead(1000))
            continue;
        while (child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            if (line.startsWith("synced ")) {
                syncedRows = line.mid(7).toLongLong();
                ++syncs;
            } else if (line.startsWith("row ")) {
                rowsAnnounced = line.mid(4).toLongLong();
            }
        }
    }
    QCOMPARE(syncs, 2);
    child.kill(); // SIGKILL: no destructor, no last flush
    QVERIFY(child.waitForFinished(10'000));
    // A killed child reports a crash exit.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    const QByteArray text = readAll(
        dir.filePath(QStringLiteral("alarms-%1.csv").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")))));
    QVERIFY(text.endsWith("\r\n")); // whole rows only
    // Drops the header and the empty text after the last line break.
    const QList<QByteArray> rows = text.split('\n').mid(1, text.count('\n') - 1);
    // Every row the child reported as synced must be on disk. Rows beyond that may also be
    // present.
    QVERIFY2(rows.size() >= syncedRows,
        qPrintable(QStringLiteral("%1 rows in the file, %2 synced, %3 announced")
                       .arg(rows.size())
                       .arg(syncedRows)
                       .arg(rowsAnnounced)));
    for (int i = 0; i < rows.size(); ++i) {
        const QList<QByteArray> fields = rows.at(i).trimmed().split(',');
        // Every surviving row is whole, with the header's nine columns, and rows alternate between
        // raised and cleared.
        QCOMPARE(fields.size(), 9);
        QCOMPARE(fields.at(3), QByteArray(i % 2 ? "cleared" : "raised"));
    }
}

QTEST_GUILESS_MAIN(TestAlarmJournal)
#include "tst_alarmjournal.moc"
