// The journal: its rows for a scripted sequence, a file per day, a full disk
// reported once without stopping anything, and a killed program losing no
// more than the rows not yet synced.
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "alarms/alarmjournal.h"
#include "device/readingtable.h"
#include "tests/support/filesizelimit.h"

namespace {

const int kLaserTemperature = int(dvs::StatusField::LaserTemperature);
const QDateTime kOrigin(QDate(2026, 12, 16), QTime(10, 11, 12, 345), Qt::OffsetFromUTC, 8 * 3600);

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Engine {
    qint64 nowMs = 0;
    dvs::AlarmEngine engine {dvs::AlarmClock {[this] { return nowMs; }, [this] { return kOrigin.addMSecs(nowMs); }}};

    void sample(qint64 atMs, double value)
    {
        nowMs = atMs;
        dvs::StatusSample s;
        s.values[size_t(kLaserTemperature)] = value;
        s.monotonicMs = atMs;
        s.received = kOrigin.addMSecs(atMs);
        engine.evaluate(s);
    }
};

} // namespace

class TestAlarmJournal : public QObject
{
    Q_OBJECT

private slots:
    void rowsOfAScriptedSequence();
    void fieldsAreQuotedAsRfc4180Says();
    void eachDayHasItsFile();
    void aRestartAppendsWithoutASecondHeader();
    void fullDiskIsReportedOnceAndNothingStops();
    void killedProgramKeepsEverythingSynced();
};

void TestAlarmJournal::rowsOfAScriptedSequence()
{
    QTemporaryDir dir;
    Engine e;
    dvs::AlarmJournal journal(dir.path());
    journal.watch(&e.engine);
    dvs::AlarmLimits limits {};
    limits[size_t(kLaserTemperature)].hi = 60;
    limits[size_t(kLaserTemperature)].hihi = 70;
    e.engine.setLimits(limits);
    e.sample(1000, 61.26);
    e.sample(2000, 72);
    e.engine.acknowledge(kLaserTemperature);
    e.sample(3000, 59);
    e.engine.shelve(kLaserTemperature, 60'000);
    e.nowMs = 4000;
    e.engine.unshelve(kLaserTemperature, QStringLiteral("mqtt:station-7"));
    e.engine.setPortLost(true);
    journal.flush();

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
    journal.recordCommand(QStringLiteral("client \"a\",b"), QStringLiteral("set laser 120"), QStringLiteral("done"));
    journal.flush();
    const QList<QByteArray> lines = readAll(journal.pathFor(QDate::currentDate())).split('\n');
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines.at(1).endsWith(",command,set laser 120,command,,,done,,\"client \"\"a\"\",b\"\r"),
        lines.at(1).constData());
}

void TestAlarmJournal::eachDayHasItsFile()
{
    QTemporaryDir dir;
    dvs::AlarmJournal journal(dir.path());
    dvs::AlarmTransition t;
    t.alarm = 0;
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
    QCOMPARE(text.count("time,key"), 1);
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
        FileSizeLimit limit(rlim_t(before.size() + 10)); // no room for a whole row
        for (int i = 0; i < 3; ++i) {
            journal.record(t);
            journal.flush();
        }
    }
    QCOMPARE(failed.count(), 1);
    QVERIFY2(failed.at(0).at(0).toString().startsWith(QDir::toNativeSeparators(path)),
        qPrintable(failed.at(0).at(0).toString()));
    QCOMPARE(readAll(path), before); // no half row
    // Room again: the rows kept meanwhile go out, and a new failure would be told again.
    journal.record(t);
    journal.flush();
    QCOMPARE(readAll(path).count("\r\n"), 2 + 4);
    QCOMPARE(synced.last().at(0).toLongLong(), 5);
    QCOMPARE(failed.count(), 1);
}

void TestAlarmJournal::killedProgramKeepsEverythingSynced()
{
    QTemporaryDir dir;
    QProcess child;
    child.start(QStringLiteral(JOURNAL_CHILD), {dir.path()});
    QVERIFY(child.waitForStarted());
    qint64 syncedRows = 0, rowsAnnounced = 0;
    int syncs = 0;
    // Two syncs while the child runs on: it syncs by itself, without being stopped.
    QElapsedTimer waited;
    waited.start();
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
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    const QByteArray text = readAll(
        dir.filePath(QStringLiteral("alarms-%1.csv").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")))));
    QVERIFY(text.endsWith("\r\n")); // whole rows only
    const QList<QByteArray> rows = text.split('\n').mid(1, text.count('\n') - 1);
    QVERIFY2(rows.size() >= syncedRows,
        qPrintable(QStringLiteral("%1 rows in the file, %2 synced, %3 announced")
                       .arg(rows.size())
                       .arg(syncedRows)
                       .arg(rowsAnnounced)));
    for (int i = 0; i < rows.size(); ++i) {
        const QList<QByteArray> fields = rows.at(i).trimmed().split(',');
        QCOMPARE(fields.size(), 9);
        QCOMPARE(fields.at(3), QByteArray(i % 2 ? "cleared" : "raised"));
    }
}

QTEST_GUILESS_MAIN(TestAlarmJournal)
#include "tst_alarmjournal.moc"
