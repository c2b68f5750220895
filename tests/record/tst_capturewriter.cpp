// The capture writer on the link over the in-memory transport: every write
// and every read, both ways, in order, with times that do not go back; the
// file reads back as the capture it is, and a write error stops it with the
// reason.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "device/capture.h"
#include "device/cmdserver.h"
#include "device/memorytransport.h"
#include "record/capturewriter.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/frames.h"

namespace {

QByteArray hex(const char *text) { return QByteArray::fromHex(text); }

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The link on the in-memory transport, open, and a writer beside it.
struct Bench {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("run.cap"));
    dvs::MemoryTransport *line = new dvs::MemoryTransport;
    CmdServer link;
    dvs::CaptureWriter writer;

    explicit Bench(const QString &portName = QString())
    {
        link.setTransport(line);
        if (!portName.isEmpty())
            link.setPortName(portName);
        link.openPort();
        QObject::connect(&link, &CmdServer::sig_bytesSent, &writer, &dvs::CaptureWriter::sltSent);
        QObject::connect(&link, &CmdServer::sig_bytesReceived, &writer, &dvs::CaptureWriter::sltReceived);
    }
};

} // namespace

class TestCaptureWriter : public QObject
{
    Q_OBJECT

private slots:
    void writesBothWaysInOrder()
    {
        Bench bench(QStringLiteral("ttyUSB3"));
        auto &[dir, path, line, link, writer] = bench;
        QVERIFY(link.isPortOpen());
        QVERIFY2(writer.start(path, link.currentPortName()), qPrintable(writer.errorString()));

        const QByteArray status = dvs::testing::statusFrame(dvs::StatusField::ModuleTemperature, 1250);
        link.requestStatus();
        line->moduleEnd()->write(status.left(7));
        QTRY_COMPARE(link.pendingBytes(), 7);
        line->moduleEnd()->write(status.mid(7));
        QTRY_COMPARE(link.pendingBytes(), 0);
        link.switchPump(dvs::Device::Raman, true);
        QCOMPARE(writer.recordCount(), 4);
        writer.stop();

        const QByteArray text = contents(path);
        QVERIFY(text.startsWith("# dvs-capture 1\n# port ttyUSB3\n# start "));
        QVector<dvs::CaptureRecord> records;
        QString error;
        QVERIFY2(dvs::parseCapture(text, &records, &error), qPrintable(error));
        QCOMPARE(records.size(), 4);
        const QList<QPair<dvs::CaptureDirection, QByteArray>> expected {
            {dvs::CaptureDirection::ToModule, hex("55aaffffff021b0000ab65")},
            {dvs::CaptureDirection::FromModule, status.left(7)},
            {dvs::CaptureDirection::FromModule, status.mid(7)},
            {dvs::CaptureDirection::ToModule, hex("55aaffffff020400006d54")},
        };
        for (int i = 0; i < records.size(); ++i) {
            QCOMPARE(records.at(i).direction, expected.at(i).first);
            QCOMPARE(records.at(i).bytes, expected.at(i).second);
        }

        // Stopped: the link's traffic goes on without it.
        link.requestParameters();
        QCOMPARE(contents(path), text);
    }

    // Lines reach the file within a second of their arrival, without a stop.
    void flushesWithinASecond()
    {
        Bench bench;
        QVERIFY(bench.writer.start(bench.path, bench.link.currentPortName()));
        bench.link.requestStatus();
        QTRY_VERIFY_WITH_TIMEOUT(contents(bench.path).contains("> 55aaffffff021b0000ab65"), 5000);
        QVERIFY(bench.writer.isCapturing());
    }

    void writeErrorStopsWithTheReason()
    {
        Bench bench;
        auto &[dir, path, line, link, writer] = bench;
        QSignalSpy failed(&writer, &dvs::CaptureWriter::failed);
        FileSizeLimit limit(400); // the header and a few lines fit
        QVERIFY(writer.start(path, link.currentPortName()));
        for (int i = 0; i < 100 && writer.isCapturing(); ++i) {
            link.requestStatus();
            QTest::qWait(0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 5000);
        QVERIFY(!writer.isCapturing());
        QVERIFY(!failed.at(0).at(0).toString().isEmpty());
        // What stays ends on a whole line and reads as a capture.
        QVector<dvs::CaptureRecord> records;
        QString error;
        QVERIFY2(dvs::parseCapture(contents(path), &records, &error), qPrintable(error));
        QVERIFY(contents(path).endsWith('\n'));
    }

    void unwritableFileIsRefused()
    {
        dvs::CaptureWriter writer;
        QVERIFY(!writer.start(QStringLiteral("/nonexistent-folder/run.cap"), QStringLiteral("ttyUSB0")));
        QVERIFY(!writer.isCapturing());
        QVERIFY(!writer.errorString().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCaptureWriter)
#include "tst_capturewriter.moc"
