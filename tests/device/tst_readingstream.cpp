// The readings stream: one emission per decoded frame, in the order the
// frames came, nothing for frames it cannot decode; fed directly and through
// the link over a real serial device.
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include "device/cmdserver.h"
#include "device/readingstream.h"
#include "tests/support/frames.h"
#include "tests/support/ptymodule.h"

#include <ctime>

using namespace dvs;

namespace {

// A status frame whose grating temperature word is `word` (the rest zero);
// `extra` payload bytes behind the nineteen readings.
QByteArray statusFrame(quint16 word, int extra = 0)
{
    return testing::statusFrame({{statusFieldOffset(StatusField::GratingTemperature), word}}, extra);
}

using testing::parameterFrame;

QList<int> gratingWords(const QSignalSpy &spy)
{
    QList<int> words;
    for (const QList<QVariant> &emission : spy) {
        const auto sample = emission.at(0).value<StatusSample>();
        words.append(qRound(sample.values[size_t(StatusField::GratingTemperature)] * 10));
    }
    return words;
}

} // namespace

class TestReadingStream : public QObject
{
    Q_OBJECT

private slots:
    void oneEmissionPerDecodableFrame_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<int>("statusEmissions");
        QTest::addColumn<int>("parameterEmissions");
        QByteArray noSync = statusFrame(1);
        noSync[0] = char(0x55);
        QByteArray lengthZero = statusFrame(1);
        lengthZero[5] = 0;
        QByteArray byte4 = parameterFrame(1);
        byte4[4] = char(0xFE);

        QTest::newRow("status, 53 bytes") << statusFrame(253) << 1 << 0;
        QTest::newRow("status, longer than its layout") << statusFrame(253, 10) << 1 << 0;
        QTest::newRow("status, 52 bytes") << statusFrame(253).left(52) << 0 << 0;
        QTest::newRow("status, its length byte says 52") << responseFrame(kStatusQuery, QByteArray(45, '\1')) << 0 << 0;
        QTest::newRow("parameters, 15 bytes") << parameterFrame(100) << 0 << 1;
        QTest::newRow("parameters, 14 bytes") << responseFrame(kParameterQuery, QByteArray(7, '\1')) << 0 << 0;
        QTest::newRow("parameters, 12 bytes") << responseFrame(kParameterQuery, QByteArray(5, '\1')) << 0 << 0;
        QTest::newRow("unknown type 5") << responseFrame(5, QByteArray(46, '\1')) << 0 << 0;
        QTest::newRow("command sync order") << noSync << 0 << 0;
        QTest::newRow("length byte 0") << lengthZero << 0 << 0;
        QTest::newRow("byte 4 not FF") << byte4 << 0 << 0;
        QTest::newRow("header only") << statusFrame(1).left(6) << 0 << 0;
        QTest::newRow("empty") << QByteArray() << 0 << 0;
    }
    void oneEmissionPerDecodableFrame()
    {
        QFETCH(QByteArray, frame);
        QFETCH(int, statusEmissions);
        QFETCH(int, parameterEmissions);
        ReadingStream stream;
        // Connected before the decoded signals' receivers, and still called
        // after them: the stream hands out a frame's readings first.
        QList<QByteArray> raw;
        int decoded = 0, decodedBeforeRaw = -1;
        connect(&stream, &ReadingStream::frameReceived, this, [&](const QByteArray &bytes) {
            raw.append(bytes);
            decodedBeforeRaw = decoded;
        });
        connect(&stream, &ReadingStream::statusReceived, this, [&decoded] { ++decoded; });
        connect(&stream, &ReadingStream::parametersReceived, this, [&decoded] { ++decoded; });
        QSignalSpy status(&stream, &ReadingStream::statusReceived);
        QSignalSpy parameters(&stream, &ReadingStream::parametersReceived);
        stream.feed(frame);
        QCOMPARE(status.size(), statusEmissions);
        QCOMPARE(parameters.size(), parameterEmissions);
        QCOMPARE(stream.statusCount(), qint64(statusEmissions));
        // Every frame, whatever it holds, once and as it came.
        QCOMPARE(raw, QList<QByteArray> {frame});
        QCOMPARE(decodedBeforeRaw, statusEmissions + parameterEmissions);
    }

    // A sample holds the decoder's values and both clocks of its arrival, the
    // wall clock at the local offset from UTC (here a zone 8 hours east).
    void samplesCarryValuesAndTimes()
    {
        const QByteArray zone = qgetenv("TZ");
        qputenv("TZ", "CST-8");
        tzset();
        auto restoreZone = qScopeGuard([&zone] {
            if (zone.isNull())
                qunsetenv("TZ");
            else
                qputenv("TZ", zone);
            tzset();
        });
        ReadingStream stream;
        QSignalSpy status(&stream, &ReadingStream::statusReceived);
        QSignalSpy parameters(&stream, &ReadingStream::parametersReceived);
        const QByteArray frame = statusFrame(253);
        const QDateTime before = QDateTime::currentDateTime();
        const qint64 monotonicBefore = monotonicNowMs();
        stream.feed(frame);
        stream.feed(parameterFrame(0x044C));
        const qint64 monotonicAfter = monotonicNowMs();
        const QDateTime after = QDateTime::currentDateTime();

        QCOMPARE(status.size(), 1);
        const auto sample = status.at(0).at(0).value<StatusSample>();
        StatusReadings expected {};
        QVERIFY(decodeStatus(frame, &expected));
        QVERIFY(sample.values == expected);
        QVERIFY(sample.monotonicMs >= monotonicBefore && sample.monotonicMs <= monotonicAfter);
        QVERIFY(sample.received >= before && sample.received <= after);
        QCOMPARE(sample.received.offsetFromUtc(), 8 * 3600);
        QCOMPARE(sample.received.toString(QStringLiteral("hh")), before.toString(QStringLiteral("hh")));

        QCOMPARE(parameters.size(), 1);
        const auto setPoints = parameters.at(0).at(0).value<ParameterSample>();
        QCOMPARE(setPoints.setPoints[size_t(Device::Laser)], quint16(0x044C));
        QVERIFY(setPoints.monotonicMs >= sample.monotonicMs && setPoints.monotonicMs <= monotonicAfter);
    }

    // The link's stream over a serial device: a burst of frames in one read,
    // with undecodable ones between, gives each status frame once and in
    // order, and the stream has it before any other receiver of the frame.
    void linkBurstArrivesWholeAndInOrder()
    {
        PtyModule module;
        CmdServer server;
        server.setPortName(module.devicePath());
        QVERIFY(module.isOpen() && server.openPort());
        QSignalSpy status(server.readings(), &ReadingStream::statusReceived);
        QSignalSpy parameters(server.readings(), &ReadingStream::parametersReceived);
        QList<qint64> countSeenByLaterReceiver;
        connect(&server, &CmdServer::sig_sendResponse, this,
            [&](const QByteArray &) { countSeenByLaterReceiver.append(server.readings()->statusCount()); });

        QByteArray burst;
        QList<int> sent;
        for (int i = 1; i <= 40; ++i) {
            burst += statusFrame(quint16(i));
            sent.append(i);
            if (i % 10 == 0) {
                burst += responseFrame(5, QByteArray(5, '\1'));
                burst += responseFrame(kStatusQuery, QByteArray(20, '\1'));
                burst += parameterFrame(quint16(i));
            }
        }
        module.write(burst);
        QVERIFY(module.waitUntilRead());
        QTRY_COMPARE(status.size(), 40);
        QCOMPARE(gratingWords(status), sent);
        QCOMPARE(parameters.size(), 4);
        QCOMPARE(server.readings()->statusCount(), qint64(40));

        // Frame k (status or not) reached the later receiver after the stream
        // had counted every status frame up to and including it.
        QCOMPARE(countSeenByLaterReceiver.size(), 40 + 3 * 4);
        QList<qint64> expected;
        for (int i = 1; i <= 40; ++i) {
            expected.append(i);
            if (i % 10 == 0)
                expected << i << i << i;
        }
        QCOMPARE(countSeenByLaterReceiver, expected);
    }
};

QTEST_GUILESS_MAIN(TestReadingStream)
#include "tst_readingstream.moc"
