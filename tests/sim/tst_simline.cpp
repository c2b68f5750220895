// The simulated module on a real pseudo-terminal, the host a real
// QSerialPort: pacing at the line rate and what each fault switch puts on
// the line.
#include "tests/sim/hostline.h"
#include "sim/modulesimulator.h"
#include "sim/ptyline.h"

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

// The simulator's own record of its writes, on its own clock. The pacing is
// judged from it, less the time the writer reports it came late (a loaded
// machine that did not run it on time), so that a busy machine cannot fail
// it and a writer that outruns or lags the line cannot pass.
class WriteLog
{
public:
    // Each write may trail its due time by up to the writer's catch-up
    // window (20 ms) plus a timer's rounding before that counts as late.
    static constexpr double kToleranceMs = 25;

    explicit WriteLog(const sim::PacedWriter *writer)
    {
        QObject::connect(writer, &sim::PacedWriter::wrote, [this](qint64 bytes, double atMs, double lateMs) {
            m_writes.append({bytes, atMs, lateMs});
        });
    }

    // From the first write to the last: the time the line took on the
    // writer's clock less its lateness, against the line time of the bytes
    // that went out in between. Fills in what it found.
    bool keptLineRate(double *tookMs, double *lineMs) const
    {
        if (m_writes.size() < 2)
            return false;
        const Write &first = m_writes.first(), &last = m_writes.last();
        qint64 bytes = 0;
        for (int i = 0; i + 1 < m_writes.size(); ++i)
            bytes += m_writes.at(i).bytes;
        *tookMs = (last.atMs - first.atMs) - (last.lateMs - first.lateMs);
        *lineMs = bytes * 1000.0 / sim::PacedWriter::kBytesPerSecond;
        return qAbs(*tookMs - *lineMs) <= kToleranceMs;
    }

private:
    struct Write {
        qint64 bytes;
        double atMs, lateMs;
    };
    QVector<Write> m_writes;
};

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
    WriteLog log(&bench.simulator->writer());
    // 120 queries at once: 6360 bytes of answers, about 0.55 s of line time.
    const int queries = 120;
    for (int i = 0; i < queries; ++i)
        bench.host->send(dvs::kStatusQuery);
    QVERIFY(bench.host->waitForBytes(queries * kStatusLength, 30000));
    QCOMPARE(responseFrames(bench.host->received()).size(), queries);

    double tookMs = 0, lineMs = 0;
    const bool kept = log.keptLineRate(&tookMs, &lineMs);
    qInfo("line time %.1f ms, taken %.1f ms (late %.1f ms in all)", lineMs, tookMs, bench.simulator->writer().lateMs());
    QVERIFY2(kept, qPrintable(QStringLiteral("%1 ms against %2 ms").arg(tookMs).arg(lineMs)));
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
    WriteLog log(&bench.simulator->writer());
    bench.host->send(dvs::pumpOnCode(dvs::Device::Laser)); // the first command starts it
    // 200 frames, about 0.92 s of line time at 217.4 frames/s: counted, not timed.
    QTRY_VERIFY_WITH_TIMEOUT(bench.simulator->writer().framesWritten(dvs::kStatusQuery) >= 200, 60000);
    const int sent = bench.simulator->writer().framesWritten(dvs::kStatusQuery);
    const qint64 bytesSent = bench.simulator->writer().bytesWritten();
    double tookMs = 0, lineMs = 0;
    const bool kept = log.keptLineRate(&tookMs, &lineMs);
    bench.simulator.reset();                                  // nothing is written after this
    QVERIFY(bench.host->waitForBytes(int(bytesSent), 30000)); // the host drains the line

    int used = 0;
    const QVector<QByteArray> frames = responseFrames(bench.host->received(), &used);
    qInfo("%d status frames; line time %.1f ms, taken %.1f ms", frames.size(), lineMs, tookMs);
    QVERIFY2(kept, qPrintable(QStringLiteral("%1 ms against %2 ms").arg(tookMs).arg(lineMs)));
    QCOMPARE(frames.size(), sent);
    // At most a frame the full line had taken in part when the writer went.
    QVERIFY(bench.host->received().size() - used < kStatusLength);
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
