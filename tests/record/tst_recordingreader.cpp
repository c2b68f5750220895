// A recording read back: the real recorder's file and a capture read into
// columns that match the file read another way, and every kind of broken
// file refused with one message naming its line.
#include <QTemporaryDir>
#include <QtTest>

#include "device/capture.h"
#include "device/readingscsv.h"
#include "device/readingstream.h"
#include "record/csvrecorder.h"
#include "record/recordingreader.h"
#include "tests/support/frames.h"
#include "tests/support/programrun.h"
#include "tests/support/simprocess.h"

namespace {

const QByteArray kBom("\xEF\xBB\xBF");

// A row the way the recorder writes it, at t ms past a fixed moment (UTC+8).
QByteArray row(qint64 t, double base)
{
    // Field i gets base + i * 0.5, so row(0, 1) holds 1.0, 1.5, 2.0 and so on. Every column
    // differs from its neighbours, so a shifted or swapped column shows up as a mismatch.
    dvs::StatusSample sample;
    for (int i = 0; i < dvs::kStatusFieldCount; ++i)
        sample.values[size_t(i)] = base + i * 0.5;
    // t is added to a fixed millisecond count, so rows made with t = 0, 5, 10 lie 5 ms apart. The
    // sample carries a +8 h offset, which is not UTC.
    sample.received = QDateTime::fromMSecsSinceEpoch(1'797'400'000'000 + t, Qt::OffsetFromUTC, 8 * 3600);
    return dvs::CsvRecorder::row(sample);
}

// Produces the byte-order mark, the header, then rows whose times step by 5 ms and whose first
// field counts up from 20. For example, goodFile(3) has times 0, 5, 10 and first fields 20, 21,
// 22.
QByteArray goodFile(int rows)
{
    QByteArray text = kBom + dvs::CsvRecorder::headerRow();
    for (int i = 0; i < rows; ++i)
        text += row(i * 5, 20.0 + i);
    return text;
}

// Returns an empty path when the file cannot be opened or not every byte is written. The caller's
// later open of that path then fails, so a broken setup is reported there.
QString write(const QTemporaryDir &dir, const QByteArray &text, const QString &name = QStringLiteral("r.csv"))
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return QString();
    return path;
}

// The file read without the reader: QDateTime and QString's own parsing.
struct Independent {
    QVector<qint64> times;
    QVector<QVector<double>> rows;
};
Independent readIndependently(const QString &path)
{
    QFile file(path);
    Independent out;
    if (!file.open(QIODevice::ReadOnly))
        return out;
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    for (int i = 1; i < lines.size(); ++i) {
        // trimmed() removes the '\r' of a "\r\n" ending, which would otherwise stay on the last
        // field.
        const QStringList fields = lines.at(i).trimmed().split(',');
        out.times.append(QDateTime::fromString(fields.at(0), Qt::ISODateWithMs).toMSecsSinceEpoch());
        QVector<double> values;
        for (int f = 1; f < fields.size(); ++f)
            values.append(fields.at(f).toDouble());
        out.rows.append(values);
    }
    return out;
}

} // namespace

// Each private slot is one QtTest case. A slot ending in _data supplies the rows for the slot of
// the same name.
class TestRecordingReader : public QObject
{
    Q_OBJECT

private slots:
    void readsWhatTheRecorderWrote();
    void readsDvsCtlCsv();
    void readsWhatDvsCtlRecordedFromTheSimulator();
    void readsInChunksWithProgress();
    void decodesACapturesStatusFrames();
    void refusesBrokenFiles_data();
    void refusesBrokenFiles();
    void keepsWholeRowsOfACutLastRow();
    void refusesAFileTooLargeAtOnce();
    void refusesWhatIsNotARegularFile();
    void noticesAFileThatChangesWhileRead();
    void savedRowsMatchTheOriginalByteForByte();
    void spanStatsCoverEveryRow_data();
    void spanStatsCoverEveryRow();
};

void TestRecordingReader::readsWhatTheRecorderWrote()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rec.csv"));
    dvs::ReadingStream stream;
    dvs::CsvRecorder recorder;
    // The recorder writes the frames fed into this stream to path until stop() is called.
    QVERIFY(recorder.start(path, &stream));
    // i % kStatusFieldCount cycles through the fields, and 100 + 37 * i gives each frame a
    // different raw value: 100, 137, 174 and so on.
    for (int i = 0; i < 50; ++i)
        stream.feed(dvs::testing::statusFrame(dvs::StatusField(i % dvs::kStatusFieldCount), quint16(100 + 37 * i)));
    recorder.stop();

    dvs::RecordingReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.error()));
    QCOMPARE(reader.readAll(), dvs::RecordingReader::State::Done);
    // An empty warning means neither a cut-off last row nor a growing file was reported. The other
    // tests show these two cases raising warnings.
    QVERIFY(reader.warning().isEmpty());
    const dvs::Recording &rec = reader.recording();
    const Independent expected = readIndependently(path);
    QCOMPARE(rec.size(), 50);
    // The reader's times must equal QDateTime's own parse of the same file, millisecond for
    // millisecond.
    QCOMPARE(rec.times, expected.times);
    for (int r = 0; r < rec.size(); ++r) {
        // The recorder stamped these samples with local time, so every stored offset is expected
        // to equal the machine's current UTC offset in seconds.
        QCOMPARE(rec.utcOffsets.at(r), QDateTime::currentDateTime().offsetFromUtc());
        // Expected values are rounded through float before comparing, because the reader keeps
        // each column as QVector<float>.
        for (int f = 0; f < dvs::kStatusFieldCount; ++f)
            QCOMPARE(double(rec.values[size_t(f)].at(r)), double(float(expected.rows.at(r).at(f))));
    }
}

void TestRecordingReader::readsDvsCtlCsv()
{
    // dvs-ctl watch --csv: column keys, UTC, "\n", no byte-order mark.
    const dvs::CsvStyle style {dvs::CsvStyle::Keys, dvs::IsoZone::Utc, "\n"};
    // Every field is 1.5, which float represents exactly, so the float comparison on the last line
    // is exact.
    dvs::StatusSample sample;
    sample.values.fill(1.5);
    // The 123 ms part checks that milliseconds survive, and Qt::UTC makes the expected stored
    // offset 0.
    sample.received = QDateTime::fromMSecsSinceEpoch(1'797'400'000'123, Qt::UTC);
    QTemporaryDir dir;
    // Header and two identical rows. The rows share a time and are accepted, because only a time
    // earlier than the previous row is refused.
    const QString path = write(dir,
        dvs::csvHeader(style, QStringLiteral("received")) + dvs::csvRow(style, sample) + dvs::csvRow(style, sample));
    dvs::RecordingReader reader;
    QVERIFY(reader.open(path));
    QCOMPARE(reader.readAll(), dvs::RecordingReader::State::Done);
    QCOMPARE(reader.recording().size(), 2);
    QCOMPARE(reader.recording().times.at(0), 1'797'400'000'123);
    QCOMPARE(reader.recording().utcOffsets.at(0), 0);
    // values[3].at(1) is field 3 of the second row.
    QCOMPARE(reader.recording().values[3].at(1), 1.5f);
}

// The real programs: dvs-ctl's CSV and its capture of the simulated module,
// whose laser temperature climbs from 25 to 70 ℃ over its first 3 s.
void TestRecordingReader::readsWhatDvsCtlRecordedFromTheSimulator()
{
    SimProcess sim(
        {QStringLiteral("--quiet"), QStringLiteral("--ramp"), QStringLiteral("laser_temperature_C:25:70:3")});
    // The test stops here if the simulator gives no device path to poll.
    QVERIFY(!sim.device().isEmpty());
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("watch.csv")), capture = dir.filePath(QStringLiteral("watch.cap"));
    // The same polling arguments go to both runs (every 0.01 s, 150 readings), so each file is
    // expected to hold 150 rows.
    const QStringList poll = {
        QStringLiteral("--interval"), QStringLiteral("0.01"), QStringLiteral("--count"), QStringLiteral("150")};
    const ProgramRun watched = runProgram(QStringLiteral(CTL_PROGRAM),
        QStringList {QStringLiteral("-p"), sim.device(), QStringLiteral("watch"), QStringLiteral("--csv"), csv} + poll);
    QVERIFY2(watched.exitCode == 0, qPrintable(describe(watched)));
    // The capture run starts only after the watch run has exited. That order is what lets the
    // check below require the capture's first time to be no earlier than the CSV's last.
    const ProgramRun captured = runProgram(QStringLiteral(CTL_PROGRAM),
        QStringList {QStringLiteral("-p"), sim.device(), QStringLiteral("capture"), capture} + poll);
    QVERIFY2(captured.exitCode == 0, qPrintable(describe(captured)));

    dvs::RecordingReader reader;
    QVERIFY2(reader.open(csv), qPrintable(reader.error()));
    QCOMPARE(reader.readAll(), dvs::RecordingReader::State::Done);
    const Independent expected = readIndependently(csv);
    QCOMPARE(reader.recording().size(), 150);
    QCOMPARE(reader.recording().times, expected.times);
    for (int r = 0; r < 150; ++r) {
        for (int f = 0; f < dvs::kStatusFieldCount; ++f)
            QCOMPARE(reader.recording().values[size_t(f)].at(r), float(expected.rows.at(r).at(f)));
    }

    // The same reader is reopened on a second file. Its size is checked as 150 again, not 300, so
    // open() is expected to start a fresh recording.
    QVERIFY2(reader.open(capture), qPrintable(reader.error()));
    QCOMPARE(reader.readAll(), dvs::RecordingReader::State::Done);
    const dvs::Recording &rec = reader.recording();
    QCOMPARE(rec.size(), 150);
    const QVector<float> &laser = rec.values[size_t(dvs::StatusField::LaserTemperature)];
    QVERIFY(std::is_sorted(rec.times.begin(), rec.times.end()));
    // The ramp only rises, so decoded laser temperatures must never decrease. The upper bound
    // allows a slight margin above 70.
    QVERIFY(std::is_sorted(laser.begin(), laser.end()));
    QVERIFY2(laser.constFirst() >= 25 && laser.constLast() > laser.constFirst() && laser.constLast() <= 70.05f,
        qPrintable(QStringLiteral("%1 .. %2").arg(laser.constFirst()).arg(laser.constLast())));
    // Its times: after the capture's start, within the run.
    QVERIFY(rec.times.constFirst() >= expected.times.constLast());
    // The span of capture times cannot exceed the wall time of the capture run as measured by
    // runProgram.
    QVERIFY(rec.times.constLast() - rec.times.constFirst() <= captured.elapsedMs);
}

void TestRecordingReader::readsInChunksWithProgress()
{
    // Rows across several chunks: a row split between two of them reads whole.
    const int rows = int(2.5 * dvs::RecordingReader::kChunkBytes / row(0, 20).size());
    QTemporaryDir dir;
    const QString path = write(dir, goodFile(rows));
    dvs::RecordingReader reader;
    QVERIFY(reader.open(path));
    QVector<double> seen;
    dvs::RecordingReader::State state;
    // Each step() reads one chunk. Every call but the last returns Reading, and progress is
    // recorded after each of those.
    while ((state = reader.step()) == dvs::RecordingReader::State::Reading)
        seen.append(reader.progress());
    QCOMPARE(state, dvs::RecordingReader::State::Done);
    // Rounds up: a file 2.6 chunks long needs 3 chunks. The last chunk returns Done rather than
    // Reading, so seen is expected to hold chunks - 1 entries.
    const qint64 chunks =
        (QFileInfo(path).size() + dvs::RecordingReader::kChunkBytes - 1) / dvs::RecordingReader::kChunkBytes;
    QVERIFY(chunks >= 3);
    QCOMPARE(seen.size(), chunks - 1);
    // Progress after the first chunk must already exceed 0.1, must never fall, and must stay below
    // 1.0 until the final step.
    QVERIFY(seen.at(0) > 0.1 && std::is_sorted(seen.begin(), seen.end()) && seen.constLast() < 1.0);
    QCOMPARE(reader.progress(), 1.0);
    QCOMPARE(reader.recording().size(), rows);
    // Times step 5 ms per row, so the last minus the first is (rows - 1) * 5. The first field of
    // row i is 20 + i.
    QCOMPARE(reader.recording().times.constLast() - reader.recording().times.constFirst(), qint64(rows - 1) * 5);
    QCOMPARE(reader.recording().values[0].constLast(), float(20.0 + rows - 1));
}

void TestRecordingReader::decodesACapturesStatusFrames()
{
    // The +1 h offset must come through as the stored offset of the decoded rows.
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(1'797'400'000'000, Qt::OffsetFromUTC, 3600);
    const QByteArray a = dvs::testing::statusFrame(dvs::StatusField::LaserCurrent, 1234);
    const QByteArray b = dvs::testing::statusFrame(dvs::StatusField::ModuleTemperature, 321);
    // The first field of captureLine is microseconds after start: 4000 gives +4 ms and 250'000
    // gives +250 ms. A frame split over the reads at 4000 and 4500 takes the time of its first
    // part.
    QByteArray text = dvs::captureHeader(QStringLiteral("pts/3"), start);
    // A ToModule line is expected to add no row. Only the two FromModule status frames become
    // rows.
    text += dvs::captureLine({0, dvs::CaptureDirection::ToModule, QByteArray::fromHex("55aaffffff021b0000ab65")});
    // The first frame in two reads, a parameter frame between, stray bytes before the second.
    text += dvs::captureLine({4000, dvs::CaptureDirection::FromModule, a.left(20)});
    text += dvs::captureLine({4500, dvs::CaptureDirection::FromModule, a.mid(20)});
    // A parameter frame between the two status frames adds no row either.
    text += dvs::captureLine({9000, dvs::CaptureDirection::FromModule, dvs::testing::parameterFrame(100)});
    // The two bytes before b must be skipped so that b still decodes.
    text += dvs::captureLine({250'000, dvs::CaptureDirection::FromModule, QByteArray("\x01\x02") + b});
    QTemporaryDir dir;
    const QString path = write(dir, text, QStringLiteral("c.dvscap"));
    dvs::RecordingReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.error()));
    QCOMPARE(reader.readAll(), dvs::RecordingReader::State::Done);
    const dvs::Recording &rec = reader.recording();
    QCOMPARE(rec.size(), 2);
    QCOMPARE(rec.times.at(0), start.toMSecsSinceEpoch() + 4);
    QCOMPARE(rec.times.at(1), start.toMSecsSinceEpoch() + 250);
    QCOMPARE(rec.utcOffsets.at(1), 3600);
    dvs::StatusReadings expectedA {}, expectedB {};
    // decodeStatus gives the reference values; the reader's columns must equal them rounded to
    // float.
    QVERIFY(dvs::decodeStatus(a, &expectedA) && dvs::decodeStatus(b, &expectedB));
    for (int f = 0; f < dvs::kStatusFieldCount; ++f) {
        QCOMPARE(rec.values[size_t(f)].at(0), float(expectedA[size_t(f)]));
        QCOMPARE(rec.values[size_t(f)].at(1), float(expectedB[size_t(f)]));
    }
}

void TestRecordingReader::refusesBrokenFiles_data()
{
    // Each row pairs a file's bytes with a fragment that the reader's error text must contain.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");
    const QByteArray head = kBom + dvs::CsvRecorder::headerRow();
    QByteArray shortRow = row(10, 1);
    // Cuts at the second-to-last comma, dropping the last two fields and the "\r\n". The ending is
    // put back on the next line. The expected message names 18 fields.
    shortRow.truncate(shortRow.lastIndexOf(',', shortRow.lastIndexOf(',') - 1));
    shortRow += "\r\n";
    QByteArray notNumber = row(10, 1);
    // The test relies on the time text being 29 bytes, so byte 30 starts column 2. The comma found
    // from there ends column 2, and the "x7" lands at the start of column 3.
    notNumber.replace(notNumber.indexOf(',', 30) + 1, 2, "x7");
    QByteArray longRow = row(10, 1);
    // Inserts one extra field before the closing "\r\n".
    longRow.insert(longRow.size() - 2, ",1.0");
    QByteArray anotherVersion = dvs::CsvRecorder::headerRow();
    // Adds an extra column name before the header's "\r\n", making a header the reader does not
    // know.
    anotherVersion.insert(anotherVersion.size() - 2, ",新读数(mA)");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("文件是空的");
    QTest::newRow("not ours") << QByteArray("name,age\r\nann,3\r\n") << QStringLiteral("第 1 行：不是本面板");
    QTest::newRow("binary") << QByteArray(9000, '\x07') << QStringLiteral("第 1 行长达");
    QTest::newRow("another version") << kBom + anotherVersion + row(0, 1)
                                     << QStringLiteral("第 1 行：表头来自另一个版本");
    QTest::newRow("header only") << head << QStringLiteral("第 1 行之后没有任何数据行");
    QTest::newRow("too few fields") << head + row(0, 1) + row(5, 1) + shortRow
                                    << QStringLiteral("第 4 行：只有 18 个字段");
    QTest::newRow("too many fields") << head + row(0, 1) + longRow << QStringLiteral("第 3 行：字段多于 20 个");
    QTest::newRow("not a number") << head + row(0, 1) + notNumber << QStringLiteral("第 3 行第 3 列：“x7");
    // mid(29) drops row(5, 1)'s time text and keeps its comma and values, so only the time field
    // is replaced.
    QTest::newRow("bad time") << head + row(0, 1) + QByteArray("yesterday") + row(5, 1).mid(29)
                              << QStringLiteral("第 3 行：时间“yesterday”无法读取");
    // A row at 50 ms followed by one at 0 ms.
    QTest::newRow("time going back") << head + row(50, 1) + row(0, 1) << QStringLiteral("第 3 行：时间早于上一行");
    QByteArray infinite = row(0, 1);
    // Replaces all of column 2, from byte 30 to the next comma, with "inf".
    infinite.replace(30, infinite.indexOf(',', 30) - 30, "inf");
    QTest::newRow("infinite") << head + infinite << QStringLiteral("第 2 行第 2 列：“inf”不是数字");
    QTest::newRow("capture without status")
        << dvs::captureHeader(QStringLiteral("pts/1"), QDateTime::currentDateTime()) << QStringLiteral("没有状态帧");
    QTest::newRow("broken capture line") << dvs::captureHeader(QStringLiteral("pts/1"), QDateTime::currentDateTime()) +
            "0.5 < zz\n" << QStringLiteral("line 4");
}

void TestRecordingReader::refusesBrokenFiles()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = write(dir, text);
    dvs::RecordingReader reader;
    // A broken file may be refused at open() or during reading; either is accepted. In both cases
    // the error must name the fault and no rows may be kept.
    if (reader.open(path))
        QCOMPARE(reader.readAll(), dvs::RecordingReader::State::Failed);
    QVERIFY2(reader.error().contains(message), qPrintable(reader.error()));
    QVERIFY(reader.recording().isEmpty());
}

void TestRecordingReader::keepsWholeRowsOfACutLastRow()
{
    QByteArray text = goodFile(7);
    text.chop(40); // the recorder stopped inside the last row
    QTemporaryDir dir;
    dvs::RecordingReader reader;
    QVERIFY(reader.open(write(dir, text)));
    QCOMPARE(reader.readAll(), dvs::RecordingReader::State::Done);
    QCOMPARE(reader.recording().size(), 6);
    QVERIFY2(reader.warning().contains(QStringLiteral("第 8 行不完整")), qPrintable(reader.warning()));
    QVERIFY(reader.warning().contains(QStringLiteral("6 行")));
}

void TestRecordingReader::refusesAFileTooLargeAtOnce()
{
    // 10 GB without the disk: a sparse file.
    QTemporaryDir dir;
    const QString path = write(dir, goodFile(3));
    QFile file(path);
    // 10 << 30 bytes is 10 GiB, which is 10240 MB, the figure the error must contain. open() must
    // refuse the file before reading any of it.
    QVERIFY(file.open(QIODevice::ReadWrite) && file.resize(qint64(10) << 30));
    file.close();
    dvs::RecordingReader reader;
    QVERIFY(!reader.open(path));
    QVERIFY2(reader.error().contains(QStringLiteral("10240 MB")), qPrintable(reader.error()));
}

void TestRecordingReader::refusesWhatIsNotARegularFile()
{
    QTemporaryDir dir;
    dvs::RecordingReader reader;
    // Both a directory and a missing file must fail at open() with some error text.
    QVERIFY(!reader.open(dir.path()));
    QVERIFY(!reader.error().isEmpty());
    QVERIFY(!reader.open(dir.filePath(QStringLiteral("none.csv"))));
    QVERIFY(!reader.error().isEmpty());
}

void TestRecordingReader::noticesAFileThatChangesWhileRead()
{
    // About one and a half chunks, so the first step() leaves more to read.
    const int rows = int(1.5 * dvs::RecordingReader::kChunkBytes / row(0, 20).size());
    QTemporaryDir dir;
    const QString path = write(dir, goodFile(rows));
    {
        // Grows (a recording still running): what was there at the start.
        dvs::RecordingReader reader;
        QVERIFY(reader.open(path));
        QCOMPARE(reader.step(), dvs::RecordingReader::State::Reading);
        QFile file(path);
        // Appends one more row with the next time, rows * 5, while the reader is mid-file.
        QVERIFY(file.open(QIODevice::Append) && file.write(row(qint64(rows) * 5, 1)) > 0);
        file.close();
        // The reader stops at the size it saw at open(): the row count stays at rows and a warning
        // reports the growth.
        QCOMPARE(reader.readAll(), dvs::RecordingReader::State::Done);
        QCOMPARE(reader.recording().size(), rows);
        QVERIFY2(reader.warning().contains(QStringLiteral("仍在增长")), qPrintable(reader.warning()));
    }
    {
        // Cut short under the reader.
        dvs::RecordingReader reader;
        QVERIFY(reader.open(path));
        QCOMPARE(reader.step(), dvs::RecordingReader::State::Reading);
        // Shrinking the file to 1000 bytes mid-read must fail, and the error must name a line.
        QVERIFY(QFile::resize(path, 1000));
        QCOMPARE(reader.readAll(), dvs::RecordingReader::State::Failed);
        QVERIFY2(reader.error().contains(QStringLiteral("变短或被替换")), qPrintable(reader.error()));
        QVERIFY(reader.error().contains(QRegularExpression(QStringLiteral("第 \\d+ 行"))));
    }
}

void TestRecordingReader::savedRowsMatchTheOriginalByteForByte()
{
    QTemporaryDir dir;
    const QByteArray original = goodFile(40);
    dvs::RecordingReader reader;
    QVERIFY(reader.open(write(dir, original)));
    QCOMPARE(reader.readAll(), dvs::RecordingReader::State::Done);
    const QString cut = dir.filePath(QStringLiteral("cut.csv"));
    QString error;
    // Rows 10 to 24 inclusive, which is 15 rows.
    QVERIFY2(dvs::saveRecordingRows(reader.recording(), 10, 24, cut, &error), qPrintable(error));
    QFile file(cut);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    // The original's byte-order mark and header, then its rows 10..24 (lines 12..26).
    const QList<QByteArray> lines = original.split('\n');
    QByteArray expected = lines.at(0) + '\n';
    for (int i = 11; i <= 25; ++i)
        expected += lines.at(i) + '\n';
    QCOMPARE(saved, expected);
    // And it opens again.
    dvs::RecordingReader again;
    QVERIFY(again.open(cut));
    QCOMPARE(again.readAll(), dvs::RecordingReader::State::Done);
    QCOMPARE(again.recording().size(), 15);
    // The saved file's first row carries the original row 10's time.
    QCOMPARE(again.recording().times.at(0), reader.recording().times.at(10));
}

void TestRecordingReader::spanStatsCoverEveryRow_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    // The ranges sit at, across and between kBlockRows boundaries. With 5 * block + 100 rows,
    // index 5 * block + 99 is the final row, and the last 100 rows form a partial block.
    const int block = dvs::Recording::kBlockRows;
    QTest::newRow("one row") << 7 << 7;
    QTest::newRow("within a block") << 10 << 1000;
    QTest::newRow("across one boundary") << block - 30 << block + 30;
    QTest::newRow("the two rows at a boundary") << block - 1 << block;
    QTest::newRow("exactly one block") << block << 2 * block - 1;
    QTest::newRow("blocks and both ends") << 5 << 4 * block + 3;
    QTest::newRow("into the rows after the last whole block") << 3 * block + 100 << 5 * block + 99;
    QTest::newRow("everything") << 0 << 5 * block + 99;
}

// The summaries of whole blocks against every row summed one by one; the
// spike of a single row and the lowest row sit inside whole blocks.
void TestRecordingReader::spanStatsCoverEveryRow()
{
    QFETCH(int, first);
    QFETCH(int, last);
    dvs::Recording rec;
    const int rows = 5 * dvs::Recording::kBlockRows + 100;
    for (int r = 0; r < rows; ++r) {
        float row[dvs::kStatusFieldCount];
        for (int f = 0; f < dvs::kStatusFieldCount; ++f)
            row[f] = float(std::sin(r * 0.01 + f)) * 10 + (r == 2500 ? 900 : 0) - (r == 1500 ? 900 : 0);
        // Appends time r, offset 0 and one value per field.
        rec.append(r, 0, row);
    }
    // After summarise(), stats() must match a direct scan over any range, whether it lies inside
    // one block or spans whole and partial blocks.
    rec.summarise();
    for (int f = 0; f < dvs::kStatusFieldCount; ++f) {
        const QVector<float> &v = rec.values[size_t(f)];
        // low and high start from the range's first row, so a one-row range gives that row for
        // both.
        float low = v.at(first), high = v.at(first);
        double sum = 0;
        for (int r = first; r <= last; ++r) {
            low = std::min(low, v.at(r));
            high = std::max(high, v.at(r));
            sum += double(v.at(r));
        }
        const dvs::SpanStats stats = rec.stats(dvs::StatusField(f), first, last);
        QCOMPARE(stats.low, low);
        QCOMPARE(stats.high, high);
        // The mean is compared with a tolerance, because block sums add the same values in a
        // different order than this loop.
        QVERIFY(std::abs(stats.mean - sum / (last - first + 1)) < 1e-9);
    }
}

// Runs the tests without creating a GUI application.
QTEST_GUILESS_MAIN(TestRecordingReader)
#include "tst_recordingreader.moc"
