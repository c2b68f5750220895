// The recorder on its own: the file's exact bytes for known samples, and what
// is left of a file when writing fails at the start or midway.
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

#include "device/readingtable.h"
#include "record/csvrecorder.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/frames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An unopenable file reads as empty, so a missing file shows up as a failed comparison where the
// contents are checked.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

using dvs::testing::statusFrame;

// Fills field i with base + i × 1.25, so base 12.5 gives 12.5 in the first reading column and
// 13.75 in the second, the values checked under a German locale.
dvs::StatusSample sampleAt(const QDateTime &time, double base)
{
    dvs::StatusSample sample;
    for (int i = 0; i < dvs::kStatusFieldCount; ++i)
        sample.values[size_t(i)] = base + i * 1.25;
    sample.received = time;
    return sample;
}

} // namespace

class TestCsvRecorder : public QObject
{
    Q_OBJECT

private slots:
    void headerNamesEveryReadingWithItsUnit();
    void rowsHoldTimeAndReadingsAsShown_data();
    void rowsHoldTimeAndReadingsAsShown();
    void fileHasByteOrderMarkHeaderAndRows();
    void decimalPointWhateverTheLocale();
    void rowsReachTheFileWithoutStop();
    void unwritablePathFailsToStart_data();
    void unwritablePathFailsToStart();
    void writeFailingMidwayKeepsWholeRows();
    void fullDeviceStopsTheRecording();
    void framesWhileIdleAreNotWritten();
    void pipeToAnotherProgramKeepsRecording();
};

void TestCsvRecorder::headerNamesEveryReadingWithItsUnit()
{
    // headerRow() is static and returns UTF-8 bytes ending in CR LF; trimmed() drops that line end
    // before the split, leaving 20 columns with the time first.
    const QString header = QString::fromUtf8(dvs::CsvRecorder::headerRow());
    QVERIFY(header.endsWith(QStringLiteral("\r\n")));
    const QStringList columns = header.trimmed().split(',');
    QCOMPARE(columns.size(), 20);
    QCOMPARE(columns.at(0), QStringLiteral("时间"));
    QCOMPARE(columns.at(1), QStringLiteral("光栅温度(℃)"));
    QCOMPARE(columns.at(2), QStringLiteral("拉曼功率(dbm)"));
    QCOMPARE(columns.at(6), QStringLiteral("Unl激光器电流(ma)"));
    QCOMPARE(columns.at(19), QStringLiteral("模块温度(℃)"));
}

void TestCsvRecorder::rowsHoldTimeAndReadingsAsShown_data()
{
    // The same wall-clock time under several offsets: the row's time text keeps the sample's own
    // offset with milliseconds, and UTC is written as +00:00, not Z.
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QByteArray>("timeText");
    const QDate day(2026, 12, 16);
    const QTime at(10, 11, 12, 345);
    QTest::newRow("east of UTC") << QDateTime(day, at, Qt::OffsetFromUTC, 8 * 3600)
                                 << QByteArray("2026-12-16T10:11:12.345+08:00");
    QTest::newRow("west, half hours") << QDateTime(day, at, Qt::OffsetFromUTC, -(3 * 3600 + 1800))
                                      << QByteArray("2026-12-16T10:11:12.345-03:30");
    QTest::newRow("UTC itself") << QDateTime(day, at, Qt::UTC) << QByteArray("2026-12-16T10:11:12.345+00:00");
    QTest::newRow("whole second") << QDateTime(day, QTime(0, 0, 0, 0), Qt::OffsetFromUTC, 3600)
                                  << QByteArray("2026-12-16T00:00:00.000+01:00");
}

void TestCsvRecorder::rowsHoldTimeAndReadingsAsShown()
{
    QFETCH(QDateTime, time);
    QFETCH(QByteArray, timeText);
    // Raw words of a real frame: 25.3 ℃, -2.5 dBm, 0 dBm, 100.0 mA, -100.0 ℃.
    dvs::StatusReadings values {};
    // decodeStatus() must accept the built frame before its readings stand in the sample.
    QVERIFY(dvs::decodeStatus(statusFrame({{7, 253}, {9, 9750}, {15, 10000}, {19, 1000}, {51, 0}}), &values));
    dvs::StatusSample sample;
    sample.values = values;
    sample.received = time;
    const QByteArray row = dvs::CsvRecorder::row(sample);
    QVERIFY(row.endsWith("\r\n"));
    const QList<QByteArray> fields = row.trimmed().split(',');
    QCOMPARE(fields.size(), 20);
    QCOMPARE(fields.at(0), timeText);
    QCOMPARE(fields.at(1), QByteArray("25.3"));    // grating temperature, tenths
    QCOMPARE(fields.at(2), QByteArray("-2.50"));   // Raman power, hundredths
    QCOMPARE(fields.at(5), QByteArray("0.00"));    // laser power
    QCOMPARE(fields.at(6), QByteArray("100.0"));   // laser current
    QCOMPARE(fields.at(19), QByteArray("-100.0")); // module temperature
    // Every reading with exactly its table's decimals.
    for (int i = 0; i < dvs::kStatusFieldCount; ++i) {
        const QByteArray field = fields.at(i + 1);
        // Digits after the point: for "-2.50" the size is 5 and the point at index 2, giving 5 − 2
        // − 1 = 2 decimals.
        QCOMPARE(field.size() - field.indexOf('.') - 1, dvs::kReadings[i].decimals);
    }
}

void TestCsvRecorder::fileHasByteOrderMarkHeaderAndRows()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("run.csv");
    dvs::ReadingStream stream;
    dvs::CsvRecorder recorder;
    // start() opens the file and takes rows from the stream; errorString() gives the reason if it
    // fails.
    QVERIFY2(recorder.start(path, &stream), qPrintable(recorder.errorString()));
    QVERIFY(recorder.isRecording());
    stream.feed(statusFrame({{7, 253}}));
    stream.feed(statusFrame({{7, 254}}));
    // A parameter response passes through the same stream but is no status frame, so rowCount()
    // stays at 2.
    stream.feed(dvs::responseFrame(dvs::kParameterQuery, QByteArray(8, '\0'))); // not a row
    recorder.stop();
    QVERIFY(!recorder.isRecording());
    QCOMPARE(recorder.rowCount(), 2);

    const QByteArray bytes = readAll(path);
    // The file opens with the UTF-8 byte order mark, before the header.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    // Splitting on LF alone leaves each CR in place, which is why the header matches headerRow()
    // once only the LF is added back.
    const QList<QByteArray> lines = bytes.mid(3).split('\n');
    QCOMPARE(lines.size(), 4); // header, two rows, nothing after the last line end
    QVERIFY(lines.last().isEmpty());
    QCOMPARE(lines.at(0) + '\n', dvs::CsvRecorder::headerRow());
    QVERIFY(lines.at(1).split(',').at(1) == "25.3");
    QVERIFY(lines.at(2).split(',').at(1) == "25.4");
    // The stream's stamp: local time, with the offset of this machine.
    const QDateTime stamped =
        QDateTime::fromString(QString::fromLatin1(lines.at(1).split(',').at(0)), Qt::ISODateWithMs);
    QVERIFY(stamped.isValid());
    // The stamp parses as an ISO time with milliseconds and lies within a minute of now.
    QVERIFY(qAbs(stamped.secsTo(QDateTime::currentDateTime())) < 60);
}

void TestCsvRecorder::decimalPointWhateverTheLocale()
{
    // Under the German locale the default decimal separator is a comma, which would split a
    // reading into two fields.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QByteArray row = dvs::CsvRecorder::row(sampleAt(QDateTime::currentDateTime(), 12.5));
    const QByteArray header = dvs::CsvRecorder::headerRow();
    // The default locale is put back before any check, so a failing comparison cannot leave it
    // changed for later tests.
    QLocale::setDefault(before);
    // 19 commas in each means 20 fields, with no reading written with a decimal comma.
    QCOMPARE(row.count(','), 19);
    QCOMPARE(header.count(','), 19);
    QVERIFY(row.split(',').at(1) == "12.5");
    QVERIFY(row.split(',').at(2) == "13.75");
}

void TestCsvRecorder::rowsReachTheFileWithoutStop()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("live.csv");
    dvs::ReadingStream stream;
    dvs::CsvRecorder recorder;
    QVERIFY(recorder.start(path, &stream));
    // start() writes the byte order mark and header at once, so the file already holds more than
    // the three mark bytes.
    const qint64 headerSize = QFileInfo(path).size();
    QVERIFY(headerSize > 3);
    stream.feed(statusFrame({{7, 253}}));
    // The flush timer, not the stop, brings the row to the file.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > headerSize, 10000);
    QVERIFY(recorder.isRecording());
    QVERIFY(readAll(path).endsWith("\r\n"));
}

void TestCsvRecorder::unwritablePathFailsToStart_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("no such folder") << QStringLiteral("/nonexistent-folder/run.csv");
    // The temporary directory itself: a directory cannot be opened as a file to write.
    QTest::newRow("a folder") << QDir::tempPath();
    if (::geteuid() != 0) // root writes anywhere
        QTest::newRow("no permission") << QStringLiteral("/proc/version");
}

void TestCsvRecorder::unwritablePathFailsToStart()
{
    QFETCH(QString, path);
    dvs::ReadingStream stream;
    dvs::CsvRecorder recorder;
    QSignalSpy failed(&recorder, &dvs::CsvRecorder::failed);
    QVERIFY(!recorder.start(path, &stream));
    QVERIFY(!recorder.isRecording());
    QVERIFY(!recorder.errorString().isEmpty());
    // path() still reports the requested path after a refused start.
    QCOMPARE(recorder.path(), path);
    stream.feed(statusFrame({{7, 253}}));
    QCOMPARE(recorder.rowCount(), 0);
    QCOMPARE(failed.count(), 0); // start() says so itself
}

void TestCsvRecorder::writeFailingMidwayKeepsWholeRows()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("limited.csv");
    dvs::ReadingStream stream;
    dvs::CsvRecorder recorder;
    QSignalSpy failed(&recorder, &dvs::CsvRecorder::failed);
    QVERIFY(recorder.start(path, &stream));
    for (int i = 0; i < 3; ++i)
        stream.feed(statusFrame({{7, quint16(250 + i)}}));
    // Four line ends, the header and three rows, all flushed before the size limit is set.
    QTRY_VERIFY_WITH_TIMEOUT(readAll(path).count('\n') == 4, 10000);
    const QByteArray before = readAll(path);
    // The length of one row, from a sample whose readings start at 0, sets how much room is left
    // under the limit.
    const qint64 rowSize = dvs::CsvRecorder::row(sampleAt(QDateTime::currentDateTime(), 0)).size();
    {
        // Room for two more rows and a half.
        FileSizeLimit limit(rlim_t(before.size() + 2 * rowSize + rowSize / 2));
        for (int i = 0; i < 5; ++i)
            stream.feed(statusFrame({{7, quint16(300 + i)}}));
        // The limit holds while the failure is awaited; leaving the block ends its scope before
        // the file is read back.
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 10000);
    }
    QVERIFY(!recorder.isRecording());
    QVERIFY2(!failed.at(0).at(0).toString().isEmpty(), "a reason");
    // errorString() holds the same reason that the failed signal carried.
    QCOMPARE(recorder.errorString(), failed.at(0).at(0).toString());

    // The rows before the failure stay; the five that did not fit are gone
    // whole (the buffer went out in one write), and no half row is left.
    const QByteArray after = readAll(path);
    // The file is byte for byte what it was before the limit.
    QCOMPARE(after, before);
    // After the failure recording has stopped: a new frame leaves the file unchanged.
    stream.feed(statusFrame({{7, 400}}));
    QCOMPARE(readAll(path), before);
}

void TestCsvRecorder::fullDeviceStopsTheRecording()
{
    // /dev/full opens but fails every write for lack of space; the test is skipped where it does
    // not exist.
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full");
    dvs::ReadingStream stream;
    dvs::CsvRecorder recorder;
    // start() writes the header before returning, so that first write's failure comes back from
    // start() itself.
    QVERIFY(!recorder.start(QStringLiteral("/dev/full"), &stream)); // the header does not fit
    QVERIFY2(recorder.errorString().contains(QStringLiteral("space"), Qt::CaseInsensitive),
        qPrintable(recorder.errorString()));
}

void TestCsvRecorder::framesWhileIdleAreNotWritten()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("idle.csv");
    dvs::ReadingStream stream;
    dvs::CsvRecorder recorder;
    QVERIFY(recorder.start(path, &stream));
    stream.feed(statusFrame({{7, 253}}));
    recorder.stop();
    const QByteArray done = readAll(path);
    stream.feed(statusFrame({{7, 254}}));
    // The wait lets any pending timer run; the file must still be as it was at stop().
    QTest::qWait(50);
    QCOMPARE(readAll(path), done);
    // A second recording to the same path starts the file afresh.
    QVERIFY(recorder.start(path, &stream));
    recorder.stop();
    // Starting again truncates: the file holds only the mark and the header, without the earlier
    // row.
    QCOMPARE(readAll(path), QByteArray("\xEF\xBB\xBF") + dvs::CsvRecorder::headerRow());
}

// A named pipe read by another program (a live plot, a logger) cannot be
// synced to a medium; its rows are with the reader, and recording goes on.
void TestCsvRecorder::pipeToAnotherProgramKeepsRecording()
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("live.csv"));
    QVERIFY(::mkfifo(path.constData(), 0600) == 0);
    const int reader = ::open(path.constData(), O_RDONLY | O_NONBLOCK); // so that the writer's open does not wait
    QVERIFY(reader >= 0);
    QByteArray received;
    // Drains every byte now available without blocking and counts the CR LF line ends received so
    // far; the count is cumulative, never reset.
    auto rowsReceived = [&] {
        char bytes[4096];
        ssize_t n = 0;
        // A non-blocking read() returns -1 when the pipe is empty and 0 when no writer has it
        // open, and both end the loop.
        while ((n = ::read(reader, bytes, sizeof bytes)) > 0)
            received.append(bytes, int(n));
        return received.count("\r\n");
    };

    dvs::ReadingStream stream;
    dvs::CsvRecorder recorder;
    QSignalSpy failed(&recorder, &dvs::CsvRecorder::failed);
    QVERIFY(recorder.start(QFile::decodeName(path), &stream));
    stream.feed(statusFrame({{7, 253}}));
    QTRY_COMPARE_WITH_TIMEOUT(rowsReceived(), 2, 5000); // the header and a row, flushed and synced
    stream.feed(statusFrame({{7, 254}}));
    // A second row arrives too: the first flush and sync did not stop the recording.
    QTRY_COMPARE_WITH_TIMEOUT(rowsReceived(), 3, 5000);
    QVERIFY(recorder.isRecording());
    QCOMPARE(failed.count(), 0);
    // Stopping before closing the read end keeps a reader on the pipe for as long as the recorder
    // may write to it.
    recorder.stop();
    ::close(reader);
}

QTEST_MAIN(TestCsvRecorder)
#include "tst_csvrecorder.moc"
