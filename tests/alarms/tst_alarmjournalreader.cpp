// The journal read back: the rows the real AlarmJournal wrote over two days
// give the spans that the live chart built from the same transitions; a row
// that is not a journal's is skipped and counted, and a file that is not one
// is refused, without losing the rows around them.
#include <QTemporaryDir>
#include <QtTest>

#include "alarms/alarmjournal.h"
#include "alarms/alarmjournalreader.h"
#include "alarms/alarmspans.h"
#include "device/readingtable.h"
#include "tests/support/clockedalarmengine.h"

namespace {

const int kLaserTemperature = int(dvs::StatusField::LaserTemperature);
// A minute before midnight where the rows were written, another zone than
// this machine's (the reader looks at the day either side).
const QDateTime kOrigin(QDate(2026, 12, 16), QTime(23, 59, 0), Qt::OffsetFromUTC, 8 * 3600);

qint64 at(qint64 ms) { return kOrigin.toMSecsSinceEpoch() + ms; }

QString text(const QVector<dvs::AlarmSpans::Span> &spans)
{
    QStringList parts;
    for (const auto &s : spans)
        parts << QStringLiteral("%1-%2%3")
                     .arg(s.fromMs - at(0))
                     .arg(s.toMs - at(0))
                     .arg(s.severity == dvs::AlarmSeverity::Alarm ? "!" : "");
    return parts.join(' ');
}

QString laserSpans(const dvs::AlarmSpans &spans, qint64 fromMs, qint64 toMs)
{
    return text(spans.spans(kLaserTemperature, at(fromMs), at(toMs)));
}

// Raised before midnight, escalated, acknowledged, cleared after it; raised
// again and lasting.
void writeTwoDays(const QString &folder, dvs::AlarmSpans *live)
{
    ClockedAlarmEngine e(kOrigin);
    dvs::AlarmJournal journal(folder);
    journal.watch(&e.engine);
    live->watch(&e.engine);
    dvs::AlarmLimits limits {};
    limits[size_t(kLaserTemperature)].hi = 60;
    limits[size_t(kLaserTemperature)].hihi = 70;
    e.engine.setLimits(limits);
    e.sample(30'000, 61);
    e.sample(50'000, 72);
    e.engine.acknowledge(kLaserTemperature);
    e.sample(90'000, 59);
    e.sample(120'000, 62);
    journal.flush();
}

void appendTo(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    file.write(bytes);
}

} // namespace

class TestAlarmJournalReader : public QObject
{
    Q_OBJECT

private slots:
    void spansOfTwoDaysAsTheLiveChartHadThem();
    void badRowsAreSkippedAndCounted_data();
    void badRowsAreSkippedAndCounted();
    void fileThatIsNotAJournalIsRefused_data();
    void fileThatIsNotAJournalIsRefused();
};

void TestAlarmJournalReader::spansOfTwoDaysAsTheLiveChartHadThem()
{
    QTemporaryDir dir;
    dvs::AlarmSpans live;
    writeTwoDays(dir.path(), &live);
    dvs::AlarmJournal paths(dir.path());
    QVERIFY(QFile::exists(paths.pathFor(QDate(2026, 12, 16))));
    QVERIFY(QFile::exists(paths.pathFor(QDate(2026, 12, 17))));

    dvs::AlarmSpans read;
    const dvs::JournalReading reading = dvs::readAlarmJournal(dir.path(), at(0), at(180'000), &read);
    QVERIFY2(reading.problems.isEmpty(), qPrintable(reading.problems.join('\n')));
    QCOMPARE(reading.badRows, 0);
    QCOMPARE(reading.transitions, 5); // raised, escalated, acknowledged, cleared, raised: not the limits
    QCOMPARE(laserSpans(read, 0, 180'000), QStringLiteral("30000-50000 50000-90000! 120000-180000"));
    QCOMPARE(laserSpans(read, 0, 180'000), laserSpans(live, 0, 180'000));
    // Only the morning after midnight: the span begun the evening before is there.
    dvs::AlarmSpans morning;
    QCOMPARE(dvs::readAlarmJournal(dir.path(), at(60'000), at(100'000), &morning).transitions, 4);
    QCOMPARE(laserSpans(morning, 60'000, 100'000), QStringLiteral("50000-90000!"));
    // Rows after the interval are not replayed: the last raising is not yet.
    dvs::AlarmSpans before;
    dvs::readAlarmJournal(dir.path(), at(0), at(100'000), &before);
    QCOMPARE(laserSpans(before, 0, 180'000), QStringLiteral("30000-50000 50000-90000!"));
}

void TestAlarmJournalReader::badRowsAreSkippedAndCounted_data()
{
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QString>("spans");
    QTest::addColumn<int>("bad");
    const QString whole = QStringLiteral("30000-50000 50000-90000! 120000-180000");
    const QByteArray time = "2026-12-16T23:59:40.000+08:00";
    QTest::newRow("too few fields") << time + ",laser_temperature_C,x,raised\r\n" << whole << 1;
    QTest::newRow("too many fields") << time + ",laser_temperature_C,x,cleared,hi,60,59.0,normal,u,extra\r\n"
                                     << whole << 1;
    QTest::newRow("a time that is not one")
        << QByteArray("yesterday,laser_temperature_C,x,cleared,hi,60,59,normal,u\r\n") << whole << 1;
    QTest::newRow("unknown event") << time + ",laser_temperature_C,x,exploded,hi,60,59.0,normal,u\r\n" << whole << 1;
    QTest::newRow("unknown level") << time + ",laser_temperature_C,x,cleared,huge,60,59.0,normal,u\r\n" << whole << 1;
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe,,\x01\r\n", 8) << whole << 1;
    // A crash in the middle of a quoted field: the quote runs to the end.
    QTest::newRow("cut in a quote") << time + ",command,\"set la" << whole << 1;
    // Not a bad row: a quoted field with a comma and a line break, as RFC 4180 has it.
    QTest::newRow("quoted line break") << QByteArray("2026-12-16T23:59:55.000+08:00,laser_temperature_C,\"a,\r\nb\","
                                                     "cleared,hihi,70,59.0,normal,u\r\n")
                                       << QStringLiteral("30000-50000 50000-55000! 120000-180000") << 0;
}

void TestAlarmJournalReader::badRowsAreSkippedAndCounted()
{
    QFETCH(QByteArray, row);
    QFETCH(QString, spans);
    QFETCH(int, bad);
    QTemporaryDir dir;
    dvs::AlarmSpans live;
    writeTwoDays(dir.path(), &live);
    const QString first = dvs::AlarmJournal(dir.path()).pathFor(QDate(2026, 12, 16));
    appendTo(first, row);

    dvs::AlarmSpans read;
    const dvs::JournalReading reading = dvs::readAlarmJournal(dir.path(), at(0), at(180'000), &read);
    QCOMPARE(reading.badRows, bad);
    QCOMPARE(reading.problems.size(), bad);
    if (bad)
        QVERIFY2(reading.problems.first().startsWith(first + QLatin1Char(':')), qPrintable(reading.problems.first()));
    QCOMPARE(laserSpans(read, 0, 180'000), spans);
}

void TestAlarmJournalReader::fileThatIsNotAJournalIsRefused_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: a folder in the file's place
    QTest::addColumn<QString>("reason");
    QTest::newRow("another header") << QByteArray("time,value\r\n2026-12-16T23:59:40.000+08:00,1\r\n")
                                    << QStringLiteral("not an alarm journal");
    QTest::newRow("a folder") << QByteArray() << QStringLiteral("not a regular file");
}

void TestAlarmJournalReader::fileThatIsNotAJournalIsRefused()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    dvs::AlarmSpans live;
    writeTwoDays(dir.path(), &live);
    // The day before holds nothing of ours; the two days after it are read all the same.
    const QString other = dvs::AlarmJournal(dir.path()).pathFor(QDate(2026, 12, 15));
    if (content.isEmpty())
        QVERIFY(QDir().mkpath(other));
    else
        appendTo(other, content);

    dvs::AlarmSpans read;
    const dvs::JournalReading reading = dvs::readAlarmJournal(dir.path(), at(0), at(180'000), &read);
    QCOMPARE(reading.problems.size(), 1);
    QVERIFY2(
        reading.problems.first().startsWith(other + QStringLiteral(": ")) && reading.problems.first().contains(reason),
        qPrintable(reading.problems.first()));
    QCOMPARE(reading.badRows, 0);
    QCOMPARE(laserSpans(read, 0, 180'000), laserSpans(live, 0, 180'000));
}

QTEST_GUILESS_MAIN(TestAlarmJournalReader)
#include "tst_alarmjournalreader.moc"
