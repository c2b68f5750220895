// Captures: the text format both ways, the player's order and timing on the
// in-memory transport, and "replay:FILE" as a port of the link.
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include "device/capture.h"
#include "device/captureplayer.h"
#include "device/capturereader.h"
#include "device/cmdserver.h"
#include "device/memorytransport.h"
#include "device/replaytransport.h"
#include "tests/support/frames.h"

using dvs::CaptureDirection;
using dvs::CaptureRecord;
using Records = QVector<CaptureRecord>;
// Registering both types lets them travel in a QVariant, which QTest's data columns need for the
// CaptureRecord column used by lines_data.
Q_DECLARE_METATYPE(Records)
Q_DECLARE_METATYPE(dvs::CaptureRecord)

namespace {

QByteArray hex(const char *text) { return QByteArray::fromHex(text); }

// Times are in microseconds since the capture's start. ToModule records are the host's writes,
// written with ">", and FromModule records are the module's bytes, written with "<", as the rows
// of lines_data show.
CaptureRecord toModule(qint64 us, const QByteArray &bytes) { return {us, CaptureDirection::ToModule, bytes}; }
CaptureRecord fromModule(qint64 us, const QByteArray &bytes) { return {us, CaptureDirection::FromModule, bytes}; }

// Compares every field. The tests check records with QVERIFY(a == b), not QCOMPARE.
bool operator==(const CaptureRecord &a, const CaptureRecord &b)
{
    return a.micros == b.micros && a.direction == b.direction && a.bytes == b.bytes;
}

// A whole capture: a header naming port pts/3 with the start fixed at the epoch, so that
// headerAndComments can match it byte for byte, then one line per record in the given order.
QByteArray textOf(const Records &records)
{
    QByteArray text = dvs::captureHeader(QStringLiteral("pts/3"), QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
    for (const CaptureRecord &r : records)
        text += dvs::captureLine(r);
    return text;
}

// Every call writes the same file name, so a second call in one folder replaces the first. An
// empty string tells the caller that opening or writing failed, and callers check it with isEmpty.
QString writeFile(const QTemporaryDir &dir, const QByteArray &text)
{
    const QString path = dir.filePath(QStringLiteral("session.cap"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return QString();
    return path;
}

} // namespace

class TestCapture : public QObject
{
    Q_OBJECT

private slots:
    // Microseconds are printed as seconds with six decimals: 4807 gives "0.004807" and 3600123456
    // gives "3600.123456".
    void lines_data()
    {
        QTest::addColumn<CaptureRecord>("record");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("command") << toModule(0, hex("55aaffffff021b0000ab65"))
                                 << QByteArray("0.000000 > 55aaffffff021b0000ab65\n");
        QTest::newRow("answer part") << fromModule(4807, hex("aa55ff")) << QByteArray("0.004807 < aa55ff\n");
        QTest::newRow("an hour in") << fromModule(3600123456LL, hex("00")) << QByteArray("3600.123456 < 00\n");
    }
    void lines()
    {
        QFETCH(CaptureRecord, record);
        QFETCH(QByteArray, line);
        QCOMPARE(dvs::captureLine(record), line);
        Records read;
        QString error;
        QVERIFY2(dvs::parseCapture(dvs::captureMagicLine() + line, &read, &error), qPrintable(error));
        QCOMPARE(read.size(), 1);
        QVERIFY(read.first() == record);
    }

    void headerAndComments()
    {
        const Records records {toModule(0, hex("01")), fromModule(10, hex("0203"))};
        const QByteArray text = textOf(records);
        // The header is three fixed lines: the magic line, the port, and the start in ISO form
        // with milliseconds and offset.
        QVERIFY(text.startsWith("# dvs-capture 1\n# port pts/3\n# start 1970-01-01T00:00:00.000+00:00\n"));
        Records read;
        QString error;
        // Blank lines, comment lines, CRLF endings and a whole-second time are all accepted. "1"
        // reads as 1000000 µs, which comes after the 10 µs before it, so the order holds.
        QVERIFY2(dvs::parseCapture(text + "\n# a note\r\n1 < ff\r\n", &read, &error), qPrintable(error));
        QCOMPARE(read.size(), 3);
        QVERIFY(read.at(1) == records.at(1));
        QVERIFY(read.at(2) == fromModule(1000000, hex("ff")));
    }

    void badText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << QByteArray() << "line 1: not a capture";
        QTest::newRow("other file") << QByteArray("time,value\n") << "line 1: not a capture";
        QTest::newRow("two fields") << QByteArray("# dvs-capture 1\n0.1 <\n") << "line 2: expected";
        QTest::newRow("bad time") << QByteArray("# dvs-capture 1\n0.1.2 < 00\n") << "line 2: \"0.1.2\" is no time";
        QTest::newRow("too fine") << QByteArray("# dvs-capture 1\n0.1234567 < 00\n")
                                  << "line 2: \"0.1234567\" is no time";
        QTest::newRow("negative") << QByteArray("# dvs-capture 1\n-1 < 00\n") << "line 2: \"-1\" is no time";
        QTest::newRow("direction") << QByteArray("# dvs-capture 1\n0 = 00\n") << "line 2: the direction";
        QTest::newRow("odd hex") << QByteArray("# dvs-capture 1\n0 < 0\n") << "line 2: the bytes";
        QTest::newRow("not hex") << QByteArray("# dvs-capture 1\n0 < zz\n") << "line 2: the bytes";
        QTest::newRow("back in time") << QByteArray("# dvs-capture 1\n2 < 00\n1 < 00\n")
                                      << "line 3: the time goes back";
    }
    void badText()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, error);
        // The output starts non-empty, so the check below shows that a failed parse leaves it
        // empty rather than half filled.
        Records read {fromModule(0, "x")};
        QString said;
        QVERIFY(!dvs::parseCapture(text, &read, &said));
        QVERIFY2(said.startsWith(error), qPrintable(said));
        QVERIFY(read.isEmpty());
    }

    // The module's records come out in order, one write each, none before
    // its time (scaled by the speed); the host's are not played. The clock
    // starts with the host's first bytes when the capture starts with them.
    void playerKeepsOrderAndTime_data()
    {
        QTest::addColumn<double>("speed");
        QTest::newRow("as recorded") << 1.0;
        QTest::newRow("four times as fast") << 4.0;
    }
    void playerKeepsOrderAndTime()
    {
        QFETCH(double, speed);
        // The host writes at 1 s, which starts the player's clock. The module's bytes follow 20,
        // 200 and 400 ms later, so at speed 4 they are due at 5, 50 and 100 ms. The host record at
        // +300 ms is not played.
        const Records records {toModule(1000000, hex("55aa")), fromModule(1000000 + 20000, hex("01")),
            fromModule(1000000 + 200000, hex("0203")), toModule(1000000 + 300000, hex("55aa")),
            fromModule(1000000 + 400000, hex("04"))};
        dvs::MemoryTransport line;
        QVERIFY(line.open());
        dvs::CapturePlayer player(records, line.moduleEnd(), speed);
        QSignalSpy finished(&player, &dvs::CapturePlayer::finished);
        QList<QPair<qint64, QByteArray>> arrivals; // ms since the host's first write, bytes
        QElapsedTimer clock;
        connect(line.device(), &QIODevice::readyRead, this, [&] {
            arrivals.append({clock.elapsed(), line.device()->readAll()});
        });
        player.start();
        // One pass of the event loop, so that any byte the player sent before the host wrote would
        // already be in arrivals.
        QTest::qWait(0);
        QVERIFY(arrivals.isEmpty()); // nothing before the host's first command
        // The test's clock starts just before the write that starts the player's clock, so each
        // arrival's elapsed time cannot be ahead of the player's.
        clock.start();
        line.device()->write(hex("55aaffffff021b0000ab65"));
        QVERIFY(finished.wait(10000));
        // QTRY_COMPARE, because the last readyRead may be handled after finished is seen.
        QTRY_COMPARE(arrivals.size(), 3);
        QCOMPARE(arrivals.at(0).second, hex("01"));
        QCOMPARE(arrivals.at(1).second, hex("0203"));
        QCOMPARE(arrivals.at(2).second, hex("04"));
        // Never early; lateness is the loaded machine's and not asserted.
        QVERIFY(arrivals.at(1).first >= qint64(200 / speed));
        QVERIFY(arrivals.at(2).first >= qint64(400 / speed));
        // Only the module's three records are counted. Their bytes are 1 + 2 + 1 = 4.
        QCOMPARE(player.recordsPlayed(), 3);
        QCOMPARE(player.bytesPlayed(), 4);
    }

    // "replay:FILE" is a port: the link cuts the played bytes into the frames
    // they were, and a missing or malformed file says why.
    void replayPortDeliversTheFrames()
    {
        QTemporaryDir dir;
        const QByteArray status = dvs::testing::statusFrame(dvs::StatusField::LaserCurrent, 1000);
        const QByteArray parameters = dvs::testing::parameterFrame(100, 120, 130, 900);
        // The status frame is split at byte 30 over two records, and the second record also
        // carries the whole parameter frame. Two frames must still come out, because the link cuts
        // the bytes by framing, not by record.
        const Records records {toModule(0, dvs::commandFrame(dvs::kStatusQuery)), fromModule(5000, status.left(30)),
            fromModule(6000, status.mid(30) + parameters)};
        const QString path = writeFile(dir, textOf(records));
        CmdServer link;
        QSignalSpy frames(&link, &CmdServer::sig_sendResponse);
        // The "replay:" prefix makes the link open a ReplayTransport, as the next line checks.
        link.setPortName(QStringLiteral("replay:") + path);
        QVERIFY(link.openPort());
        QVERIFY(qobject_cast<dvs::ReplayTransport *>(link.transport()));
        QSignalSpy finished(link.transport(), SIGNAL(finished()));
        // This is the host's command that the capture begins with, and the host's first bytes
        // start the playback.
        link.requestStatus();
        QVERIFY(finished.wait(10000));
        QTRY_COMPARE(frames.count(), 2);
        QCOMPARE(frames.at(0).at(0).toByteArray(), status);
        QCOMPARE(frames.at(1).at(0).toByteArray(), parameters);
        QVERIFY(link.isPortOpen()); // silent after the end, not lost
    }

    void replayPortFailures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("text");
        // "no name" leaves the port as the bare "replay:". The FIFO row is made in the test below.
        QTest::newRow("missing") << "absent.cap" << QByteArray();
        QTest::newRow("no name") << "" << QByteArray();
        QTest::newRow("not a capture") << "session.cap" << QByteArray("hello\n");
        // Neither waits for a writer nor reads without end.
        QTest::newRow("FIFO") << "fifo" << QByteArray();
        QTest::newRow("endless device") << "/dev/zero" << QByteArray();
    }
    void replayPortFailures()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, text);
        QTemporaryDir dir;
        if (!text.isEmpty())
            QVERIFY(!writeFile(dir, text).isEmpty());
        if (file == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(file)).constData(), 0600), 0);
        CmdServer link;
        // Empty and absolute names are passed as they are, such as /dev/zero. Any other name is
        // placed in the temporary folder.
        link.setPortName(QStringLiteral("replay:") +
            (file.isEmpty() || file.startsWith(QLatin1Char('/')) ? file : dir.filePath(file)));
        QVERIFY(!link.openPort());
        // Every row fails with BadCapture and some system text. The FIFO and /dev/zero are turned
        // away as "not a regular file" before anything is read.
        QCOMPARE(link.openFailure().kind, dvs::PortOpenFailure::BadCapture);
        QVERIFY(!link.openFailure().systemError.isEmpty());
        if (file == QLatin1String("fifo") || file.startsWith(QLatin1Char('/')))
            QCOMPARE(link.openFailure().systemError, QStringLiteral("not a regular file"));
    }

    // The file read as a stream says what the whole text says, record for
    // record and error for error.
    void readerAgreesWithTheWholeText_data()
    {
        // This reuses badText's rows, whose "text" and "error" columns match these names, and adds
        // one good row.
        badText_data();
        // The good text has a comment and a blank line after the records, and a last line with no
        // newline. It parses to three records.
        QTest::newRow("good") << textOf({toModule(0, hex("01")), fromModule(10, hex("0203"))}) + "# end\n\n1 < ff"
                              << QString();
    }
    void readerAgreesWithTheWholeText()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = writeFile(dir, text);
        Records whole;
        QString wholeError;
        // Parsing must succeed exactly when the row expects no error.
        QCOMPARE(dvs::parseCapture(text, &whole, &wholeError), error.isEmpty());
        dvs::CaptureReader reader;
        Records streamed;
        // If open fails, nothing is streamed, but the reader's error is still compared with the
        // whole-text error. For good text, both must be empty.
        if (reader.open(path)) {
            CaptureRecord record;
            while (reader.next(&record))
                streamed.append(record);
        }
        QCOMPARE(reader.error(), wholeError);
        if (error.isEmpty()) {
            QCOMPARE(streamed.size(), whole.size());
            for (int i = 0; i < whole.size(); ++i)
                QVERIFY(streamed.at(i) == whole.at(i));
        }
    }

    // A capture is read as it plays: the port opens on a file whose later
    // line is broken, plays what comes before it, then is lost naming the line.
    void replayPortIsLostAtABrokenLine()
    {
        QTemporaryDir dir;
        const QByteArray status = dvs::testing::statusFrame(dvs::StatusField::LaserCurrent, 1000);
        const QString path = writeFile(
            dir, textOf({toModule(0, dvs::commandFrame(dvs::kStatusQuery)), fromModule(5000, status)}) + "0.1 < zz\n");
        CmdServer link;
        QSignalSpy frames(&link, &CmdServer::sig_sendResponse);
        link.setPortName(QStringLiteral("replay:") + path);
        QVERIFY(link.openPort());
        QSignalSpy lost(link.transport(), &dvs::Transport::lost);
        link.requestStatus();
        QVERIFY(lost.wait(10000));
        QVERIFY2(lost.at(0).at(0).toString().contains(QLatin1String("line 6: the bytes")),
            qPrintable(lost.at(0).at(0).toString()));
        // Exactly the frame before the broken line was delivered before the port was lost.
        QCOMPARE(frames.count(), 1);
        QCOMPARE(frames.at(0).at(0).toByteArray(), status);
    }
};

// This runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestCapture)
#include "tst_capture.moc"
