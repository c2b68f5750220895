// The simulated module on a real pseudo-terminal, the host a real
// QSerialPort: pacing at the line rate and what each fault switch puts on
// the line.
#include "tests/sim/hostline.h"
#include "tools/sim/modulesimulator.h"
#include "tools/sim/ptyline.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(QSerialPort::SerialPortError)

namespace {

// Simulator and host joined by a fresh pseudo-terminal.
struct SimOnPty {
    sim::PtyLine line;
    std::unique_ptr<sim::ModuleSimulator> simulator;
    std::unique_ptr<HostLine> host;

    explicit SimOnPty(const sim::FaultOptions &faults)
    {
        if (!line.openPair())
            return;
        simulator = std::make_unique<sim::ModuleSimulator>(&line, faults, 11);
        host = std::make_unique<HostLine>(line.devicePath());
    }
    bool isReady() const { return host && host->isOpen(); }
};

sim::FaultOptions withFault(bool sim::FaultOptions::*flag)
{
    sim::FaultOptions faults;
    faults.*flag = true;
    return faults;
}

constexpr int kStatusLength = dvs::kStatusFrameMinLength;

} // namespace

class TstSimLine : public QObject
{
    Q_OBJECT

private slots:
    void answersQueriesInOrder();
    void pacesAtLineRate();
    void garbageAndUnknownFramesPrecedeAnswers();
    void splitAnswerArrivesInTwoParts();
    void doubledAnswerArrivesInOneRead();
    void silentModuleReadsButNeverAnswers();
    void floodCountsEveryFrameWritten();
    void vanishingModuleClosesTheLine();
};

void TstSimLine::answersQueriesInOrder()
{
    SimOnPty bench({});
    QVERIFY(bench.isReady());
    bench.host->send(dvs::setPointCode(dvs::Device::Raman), 900);
    bench.host->send(dvs::kParameterQuery);
    bench.host->send(dvs::pumpOnCode(dvs::Device::Laser)); // no answer
    bench.host->send(dvs::kStatusQuery);
    QVERIFY(bench.host->waitForBytes(dvs::kParameterFrameMinLength + kStatusLength));

    const QVector<QByteArray> frames = responseFrames(bench.host->received());
    QCOMPARE(frames.size(), 2);
    dvs::SetPoints setPoints {};
    QVERIFY(dvs::decodeParameters(frames[0], &setPoints));
    QCOMPARE(setPoints[int(dvs::Device::Raman)], quint16(900));
    QCOMPARE(dvs::responseType(frames[1]), int(dvs::kStatusQuery));
    QVERIFY(bench.simulator->state().isPumpOn(dvs::Device::Laser));
    QCOMPARE(bench.simulator->commandsReceived(), 4);
}

void TstSimLine::pacesAtLineRate()
{
    SimOnPty bench({});
    QVERIFY(bench.isReady());
    // 120 queries at once: 6360 bytes of answers, about 0.55 s of line time.
    const int queries = 120;
    for (int i = 0; i < queries; ++i)
        bench.host->send(dvs::kStatusQuery);
    QVERIFY(bench.host->waitForBytes(queries * kStatusLength, 10000));

    const QVector<Arrival> &arrivals = bench.host->arrivals();
    // From the end of the first read to the last: the bytes after the first read.
    const double seconds = (arrivals.last().atMs - arrivals.first().atMs) / 1000.0;
    const double bytes = queries * kStatusLength - arrivals.first().bytes.size();
    const double rate = bytes / seconds;
    qInfo("%.0f bytes in %.3f s: %.0f bytes/s", bytes, seconds, rate);
    QVERIFY2(qAbs(rate - sim::PacedWriter::kBytesPerSecond) < 0.04 * sim::PacedWriter::kBytesPerSecond,
        qPrintable(QString::number(rate)));
}

void TstSimLine::garbageAndUnknownFramesPrecedeAnswers()
{
    sim::FaultOptions faults;
    faults.unknownType = true;
    faults.garbage = true;
    SimOnPty bench(faults);
    QVERIFY(bench.isReady());
    bench.host->send(dvs::kStatusQuery);
    // Garbage, then a frame of an unknown type, then the answer.
    QTRY_COMPARE_WITH_TIMEOUT(bench.simulator->writer().framesWritten(dvs::kStatusQuery), 1, 5000);
    QVERIFY(bench.host->waitForBytes(int(bench.simulator->writer().bytesWritten())));
    const QByteArray all = bench.host->received();

    const int answerAt = all.size() - kStatusLength;
    const int unknownAt = answerAt - sim::FrameShaper::unknownFrame().size();
    QVERIFY2(unknownAt >= 1 && unknownAt <= sim::FrameShaper::kMaxGarbage, qPrintable(all.toHex()));
    const QVector<QByteArray> frames = responseFrames(all.mid(unknownAt));
    QCOMPARE(frames.size(), 2);
    QCOMPARE(dvs::responseType(frames[0]), int(sim::FrameShaper::kUnknownType));
    QCOMPARE(dvs::responseType(frames[1]), int(dvs::kStatusQuery));
}

void TstSimLine::splitAnswerArrivesInTwoParts()
{
    SimOnPty bench(withFault(&sim::FaultOptions::split));
    QVERIFY(bench.isReady());
    bench.host->send(dvs::kStatusQuery);
    QVERIFY(bench.host->waitForBytes(kStatusLength));

    const QVector<Arrival> &arrivals = bench.host->arrivals();
    QVERIFY(arrivals.size() >= 2);
    QVERIFY(arrivals.first().bytes.size() < kStatusLength);
    QCOMPARE(responseFrames(bench.host->received()).size(), 1);
}

void TstSimLine::doubledAnswerArrivesInOneRead()
{
    SimOnPty bench(withFault(&sim::FaultOptions::doubled));
    QVERIFY(bench.isReady());
    bench.host->send(dvs::kParameterQuery);
    QVERIFY(bench.host->waitForBytes(dvs::kParameterFrameMinLength + kStatusLength));

    const QByteArray firstRead = bench.host->arrivals().first().bytes;
    const QVector<QByteArray> frames = responseFrames(firstRead);
    QCOMPARE(frames.size(), 2);
    QCOMPARE(dvs::responseType(frames[0]), int(dvs::kParameterQuery));
    QCOMPARE(dvs::responseType(frames[1]), int(dvs::kStatusQuery));
}

void TstSimLine::silentModuleReadsButNeverAnswers()
{
    SimOnPty bench(withFault(&sim::FaultOptions::silent));
    QVERIFY(bench.isReady());
    bench.host->send(dvs::kStatusQuery);
    bench.host->send(dvs::pumpOnCode(dvs::Device::Raman));
    QTRY_COMPARE_WITH_TIMEOUT(bench.simulator->commandsReceived(), 2, 5000);
    QVERIFY(bench.simulator->state().isPumpOn(dvs::Device::Raman));
    QTest::qWait(200); // an answer would have arrived within a few ms
    QVERIFY(bench.host->received().isEmpty());
}

void TstSimLine::floodCountsEveryFrameWritten()
{
    SimOnPty bench(withFault(&sim::FaultOptions::flood));
    QVERIFY(bench.isReady());
    bench.host->send(dvs::pumpOnCode(dvs::Device::Laser)); // the first command starts it
    QVERIFY(bench.host->waitForBytes(kStatusLength));
    const qint64 startMs = bench.host->arrivals().first().atMs;
    QTest::qWait(600);
    const int sent = bench.simulator->writer().framesWritten(dvs::kStatusQuery);
    bench.simulator.reset(); // nothing is written after this
    QTest::qWait(50);        // the host drains the line

    int used = 0;
    const QVector<QByteArray> frames = responseFrames(bench.host->received(), &used);
    const double seconds = (bench.host->arrivals().last().atMs - startMs) / 1000.0;
    qInfo("%d status frames in %.3f s: %.0f frames/s", frames.size(), seconds, frames.size() / seconds);
    QVERIFY2(qAbs(frames.size() / seconds - 217.4) < 15, qPrintable(QString::number(frames.size())));
    QCOMPARE(frames.size(), sent);
    QCOMPARE(used, bench.host->received().size());
}

void TstSimLine::vanishingModuleClosesTheLine()
{
    sim::FaultOptions faults;
    faults.vanishAfterSeconds = 1;
    SimOnPty bench(faults);
    QVERIFY(bench.isReady());
    qRegisterMetaType<QSerialPort::SerialPortError>();
    QSignalSpy vanished(bench.simulator.get(), &sim::ModuleSimulator::vanished);
    QSignalSpy portErrors(&bench.host->port(), &QSerialPort::errorOccurred);
    QVERIFY(vanished.wait(5000));
    QVERIFY(!bench.line.isOpen());
    QTRY_VERIFY_WITH_TIMEOUT(!portErrors.isEmpty(), 5000);
    bench.host->port().close(); // stops the port's error storm
}

QTEST_GUILESS_MAIN(TstSimLine)
#include "tst_simline.moc"
