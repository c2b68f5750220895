// The simulated module's logic, driven through command frames with a clock
// the test steps: parsing, set-points, pumps and readings, fault shaping.
#include "sim/commandparser.h"
#include "sim/faults.h"
#include "sim/modulestate.h"

#include <QTest>

using dvs::Device;
using dvs::StatusField;

// Device and StatusField are used as data-table columns and fetched with QFETCH, which needs them
// registered as metatypes.
Q_DECLARE_METATYPE(Device)
Q_DECLARE_METATYPE(StatusField)

namespace {

// Takes the frame by value, so the caller's frame stays untouched and the copy with one byte
// replaced is returned; offset must lie inside the frame.
QByteArray frameWithByte(QByteArray frame, int offset, char value)
{
    frame[offset] = value;
    return frame;
}

// Turns parsed commands into their text form, so a whole feed can be compared against a
// QStringList in one QCOMPARE that shows a readable difference when it fails.
QStringList descriptions(const QVector<sim::Command> &commands)
{
    QStringList lines;
    for (const sim::Command &c : commands)
        lines << sim::describe(c);
    return lines;
}

// A module whose commands arrive as frames, one parser in front of its state.
struct BenchModule {
    sim::CommandParser parser;
    sim::ModuleState state;

    // Encodes one command frame, feeds it whole to the parser and applies each command the parser
    // returns, stamped nowMs; the tests call this and status() with times that only move forward.
    void command(quint8 code, quint16 value, qint64 nowMs)
    {
        for (const sim::Command &c : parser.feed(dvs::commandFrame(code, value)))
            state.apply(c, nowMs);
    }
    // Reads the state as the host would: a status frame built for time nowMs, decoded into
    // readings indexed by StatusField; r starts zeroed, so a reading the decode leaves unset reads
    // as 0.
    dvs::StatusReadings status(qint64 nowMs)
    {
        const QByteArray frame = state.statusFrame(nowMs);
        dvs::StatusReadings r {};
        dvs::decodeStatus(frame, &r);
        return r;
    }
};

} // namespace

class TstSimState : public QObject
{
    Q_OBJECT

private slots:
    void parsesCommandStream_data();
    void parsesCommandStream();
    void framesSplitAnywhereStillParse();
    void setPointAnsweredByParameterFrame_data();
    void setPointAnsweredByParameterFrame();
    void pumpDrivesItsReadings_data();
    void pumpDrivesItsReadings();
    void driveFollowsAtItsRate_data();
    void driveFollowsAtItsRate();
    void idleReadingsLookLikeABench();
    void faultsShapeTheWrites_data();
    void faultsShapeTheWrites();
};

void TstSimState::parsesCommandStream_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<int>("badFrames");

    // A good status query; each corrupted copy below differs from it in a single byte.
    const QByteArray status = dvs::commandFrame(dvs::kStatusQuery);
    // Byte 10 is the last byte of the two-byte checksum that follows the first nine bytes
    // (badFixed below rebuilds it that way), so only the checksum check can reject this frame.
    const QByteArray badCrc = frameWithByte(status, 10, char(0x66));
    // Byte 5 is changed, the old checksum is dropped, and a new one over the nine remaining bytes
    // is appended high byte first, so the checksum passes and only the fixed-byte check can catch
    // it.
    QByteArray badFixed = frameWithByte(dvs::commandFrame(dvs::kStatusQuery), 5, char(0x03));
    badFixed = badFixed.left(9); // with a checksum that matches the wrong byte
    const quint16 crc = dvs::crc16(reinterpret_cast<const uchar *>(badFixed.constData()), 9);
    badFixed.append(char(crc >> 8)).append(char(crc & 0xFF));

    // Columns: the bytes fed in one call, the description of each returned command in order, and
    // the parser's bad-frame count afterwards.
    QTest::newRow("status query") << status << QStringList {"query status"} << 0;
    QTest::newRow("raman set-point 1100")
        << QByteArray::fromHex("55AAFFFFFF0214044C9D56") << QStringList {"set raman 1100"} << 0;
    // Two frames in one buffer must give two commands in order, so the parser keeps scanning after
    // the first frame ends.
    QTest::newRow("laser pump on, raman off in one read") << QByteArray::fromHex("55AAFFFFFF020100006C44"
                                                                                 "55AAFFFFFF02090000AEC5")
                                                          << QStringList {"pump laser on", "pump raman off"} << 0;
    // Leading bytes that form no frame are skipped silently: they give no command and do not count
    // as a bad frame.
    QTest::newRow("garbage before") << QByteArray("\x01\x55\x13\xAA", 4) + status << QStringList {"query status"} << 0;
    // A rejected frame still comes back as a command, described as ignored, and raises badFrames
    // by one.
    QTest::newRow("bad checksum ignored") << badCrc << QStringList {"bad frame ignored"} << 1;
    QTest::newRow("bad fixed byte, good checksum") << badFixed << QStringList {"bad frame ignored"} << 1;
    QTest::newRow("bad frame, then a good one")
        << badCrc + status << QStringList {"bad frame ignored", "query status"} << 1;
    // A frame start cut short by a real frame: the partial one counts as one bad frame and the
    // full frame still parses, so scanning resumes inside the rejected bytes.
    QTest::newRow("good frame inside a cut-off one")
        << QByteArray("\x55\xAA\xFF", 3) + status << QStringList {"bad frame ignored", "query status"} << 1;
    // An unknown code with a valid checksum is not a bad frame; it is passed on as a command
    // carrying its code and value.
    QTest::newRow("unknown code with a good checksum")
        << dvs::commandFrame(5) << QStringList {"unknown command 5 value 0"} << 0;
}

void TstSimState::parsesCommandStream()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, commands);
    QFETCH(int, badFrames);

    sim::CommandParser parser;
    QCOMPARE(descriptions(parser.feed(bytes)), commands);
    QCOMPARE(parser.badFrames(), badFrames);
    // No row may leave bytes waiting: every byte ends up in a command, an ignored frame or skipped
    // noise.
    QCOMPARE(parser.pendingBytes(), 0);
}

void TstSimState::framesSplitAnywhereStillParse()
{
    // Every split point from 1 to size-1 is tried, each with a fresh parser, so no leftover bytes
    // carry from one cut to the next.
    const QByteArray frame = dvs::commandFrame(dvs::setPointCode(Device::Laser), 120);
    for (int cut = 1; cut < frame.size(); ++cut) {
        sim::CommandParser parser;
        // Two stray bytes go first, then the frame's first part; nothing may be returned until the
        // rest arrives, and the stray bytes must not count as a bad frame.
        QVERIFY(parser.feed(QByteArray("\x07\x55", 2) + frame.left(cut)).isEmpty());
        QCOMPARE(descriptions(parser.feed(frame.mid(cut))), QStringList {"set laser 120"});
        QCOMPARE(parser.badFrames(), 0);
    }
}

void TstSimState::setPointAnsweredByParameterFrame_data()
{
    QTest::addColumn<Device>("device");
    QTest::addColumn<int>("value");
    QTest::newRow("laser 180") << Device::Laser << 180;
    QTest::newRow("probe EDFA 0") << Device::ProbeEdfa << 0;
    QTest::newRow("pulse EDFA 150") << Device::PulseEdfa << 150;
    QTest::newRow("raman 1100") << Device::Raman << 1100;
}

void TstSimState::setPointAnsweredByParameterFrame()
{
    QFETCH(Device, device);
    QFETCH(int, value);

    BenchModule module;
    // Taken before the command so that the check also covers the other three devices, which must
    // keep their defaults.
    const dvs::SetPoints before = module.state.setPoints();
    module.command(dvs::setPointCode(device), quint16(value), 0);

    const QByteArray frame = module.state.parameterFrame();
    QCOMPARE(frame.size(), dvs::kParameterFrameMinLength);
    QVERIFY(dvs::isValidResponseHeader(frame));
    QCOMPARE(dvs::responseType(frame), int(dvs::kParameterQuery));
    dvs::SetPoints answered {};
    QVERIFY(dvs::decodeParameters(frame, &answered));
    dvs::SetPoints expected = before;
    // Indexing by int(device) relies on SetPoints being in Device order; the row with 0 covers a
    // zero set-point.
    expected[int(device)] = quint16(value);
    QVERIFY(answered == expected);
}

void TstSimState::pumpDrivesItsReadings_data()
{
    QTest::addColumn<Device>("device");
    QTest::addColumn<StatusField>("current");
    QTest::addColumn<StatusField>("power");
    QTest::newRow("laser") << Device::Laser << StatusField::LaserCurrent << StatusField::LaserPower;
    QTest::newRow("probe EDFA") << Device::ProbeEdfa << StatusField::ProbeEdfaCurrent << StatusField::ProbeEdfaPower;
    QTest::newRow("pulse EDFA") << Device::PulseEdfa << StatusField::PulseEdfaCurrent << StatusField::PulseEdfaPower;
    QTest::newRow("raman") << Device::Raman << StatusField::RamanCurrent << StatusField::RamanPower;
}

void TstSimState::pumpDrivesItsReadings()
{
    QFETCH(Device, device);
    QFETCH(StatusField, current);
    QFETCH(StatusField, power);
    const int c = int(current), p = int(power);

    BenchModule module;
    const double setPoint = module.state.setPoints()[int(device)];
    const dvs::StatusReadings off = module.status(0);
    QCOMPARE(off[c], 0.0);

    // Timeline: pump on at 1000 ms, checked at once, halfway through kRampMs and at 2000 ms;
    // set-point halved at 3000 and checked at 4000; pump off at 5000 and checked at 6000.
    module.command(dvs::pumpOnCode(device), 0, 1000);
    QCOMPARE(module.status(1000)[c], 0.0); // the current ramps, it does not jump
    const double halfway = module.status(1000 + sim::ModuleState::kRampMs / 2)[c];
    // Any halfway current between 20 % and 80 % of the set-point passes, so the ramp's exact shape
    // is not pinned down, only that it is partway.
    QVERIFY2(halfway > 0.2 * setPoint && halfway < 0.8 * setPoint, qPrintable(QString::number(halfway)));
    const dvs::StatusReadings on = module.status(2000);
    QVERIFY2(qAbs(on[c] - setPoint) <= 0.5, qPrintable(QString::number(on[c])));
    QVERIFY2(on[p] > off[p] + 10, qPrintable(QStringLiteral("%1 -> %2 dBm").arg(off[p]).arg(on[p])));

    // Only the commanded device moves.
    for (int other = 0; other < dvs::kDeviceCount; ++other)
        QCOMPARE(module.state.isPumpOn(Device(other)), other == int(device));

    // Truncated to a whole word: the laser's 120 mA gives 60, and an odd set-point rounds down.
    const quint16 lower = quint16(setPoint / 2);
    module.command(dvs::setPointCode(device), lower, 3000);
    QVERIFY(qAbs(module.status(4000)[c] - lower) <= 0.5);
    QVERIFY(module.status(4000)[p] < on[p]);

    module.command(dvs::pumpOffCode(device), 0, 5000);
    // With the pump off, the current is back to 0 and the power within 1 of the idle reading taken
    // before the pump went on.
    QCOMPARE(module.status(6000)[c], 0.0);
    QVERIFY(qAbs(module.status(6000)[p] - off[p]) < 1);
}

// x is ms after pump-on, y the expected laser current. The overshoot is a percentage of each step:
// 10 % of the 120 mA rise is 12 mA, reached 120 ms later at 100 mA/s (1320 ms) and undone by 1440
// ms; 10 % of the 60 mA fall is 6 mA, giving 54 mA at 2000 + 660 = 2660 ms and 60 again at 2720
// ms.
void TstSimState::driveFollowsAtItsRate_data()
{
    QTest::addColumn<double>("overshoot");
    QTest::addColumn<QVector<QPointF>>("path"); // ms after the pump went on, laser current in mA

    // 100 mA/s from 0 to the laser's 120 mA; then 120 -> 60.
    QTest::newRow("no overshoot") << 0.0
                                  << QVector<QPointF> {{0, 0}, {500, 50}, {1100, 110}, {1200, 120}, {1300, 120},
                                         {2000, 120}, {2300, 90}, {2600, 60}, {4000, 60}};
    // 10 %: up to 132 and back, down to 54 and back.
    QTest::newRow("10 % overshoot") << 10.0
                                    << QVector<QPointF> {{0, 0}, {500, 50}, {1200, 120}, {1320, 132}, {1400, 124},
                                           {1440, 120}, {2000, 120}, {2660, 54}, {2720, 60}, {4000, 60}};
}

// With a rate, a drive current moves at it toward its new target, past it by
// the overshoot and back; a new set-point starts from where it stands.
void TstSimState::driveFollowsAtItsRate()
{
    QFETCH(double, overshoot);
    QFETCH(QVector<QPointF>, path);

    BenchModule module;
    // A rate of 100 mA/s and the row's overshoot in percent, set before the pump goes on so that
    // the first ramp uses them.
    module.state.setDriveResponse({100, overshoot});
    module.command(dvs::pumpOnCode(Device::Laser), 0, 1000);
    bool lowered = false;
    for (const QPointF &point : path) {
        const qint64 at = 1000 + qint64(point.x());
        // The 60 mA set-point is sent once, stamped 2000 ms after pump-on, just before the first
        // point past 2000 is read; the point at exactly 2000 is read earlier and still shows 120.
        if (!lowered && point.x() > 2000) {
            module.command(dvs::setPointCode(Device::Laser), 60, 1000 + 2000);
            lowered = true;
        }
        const double current = module.status(at)[int(StatusField::LaserCurrent)];
        QVERIFY2(qAbs(current - point.y()) <= 0.5,
            qPrintable(QStringLiteral("%1 ms: %2 mA, not %3").arg(point.x()).arg(current).arg(point.y())));
    }
}

void TstSimState::idleReadingsLookLikeABench()
{
    const StatusField temperatures[] = {StatusField::GratingTemperature, StatusField::LaserTemperature,
        StatusField::PulseEdfaTemperature, StatusField::RamanTemperature, StatusField::ProbeEdfaTemperature};
    const StatusField coolers[] = {StatusField::LaserCoolerCurrent, StatusField::PulseEdfaCoolerCurrent,
        StatusField::RamanCoolerCurrent, StatusField::ProbeEdfaCoolerCurrent, StatusField::GratingCoolerCurrent};
    sim::ModuleState state;
    QHash<int, QPair<double, double>> coolerRange; // field -> lowest, highest
    // Forty samples, one every 250 ms over 10 s, with no command sent, so every reading comes from
    // the idle state.
    for (qint64 t = 0; t < 10000; t += 250) {
        const QByteArray frame = state.statusFrame(t);
        QCOMPARE(frame.size(), dvs::kStatusFrameMinLength);
        QCOMPARE(int(uchar(frame[5])), 42);
        QCOMPARE(dvs::responseType(frame), int(dvs::kStatusQuery));
        dvs::StatusReadings r {};
        QVERIFY(dvs::decodeStatus(frame, &r));
        // Each temperature must stay within 1 of 25, and the module's within 1 of 35, at every
        // sample and not merely on average.
        for (StatusField f : temperatures)
            QVERIFY2(qAbs(r[int(f)] - 25) <= 1, qPrintable(QString::number(r[int(f)])));
        QVERIFY(qAbs(r[int(StatusField::ModuleTemperature)] - 35) <= 1);
        for (StatusField f : coolers) {
            // QHash::operator[] inserts a (0, 0) pair on first use, so each range always spans
            // zero; the checks below need both ends beyond zero anyway.
            auto &range = coolerRange[int(f)];
            range.first = qMin(range.first, r[int(f)]);
            range.second = qMax(range.second, r[int(f)]);
        }
    }
    for (StatusField f : coolers) {
        const auto range = coolerRange[int(f)];
        // Each cooler current must swing past 5 mA in both directions over the ten seconds, yet
        // stay inside ±100 mA.
        QVERIFY2(range.first < -5 && range.second > 5 && range.first > -100 && range.second < 100,
            qPrintable(QStringLiteral("cooler %1: %2 .. %3 mA").arg(int(f)).arg(range.first).arg(range.second)));
    }
}

void TstSimState::faultsShapeTheWrites_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("units");
    // units is how many write units one shaped write must have: one with no fault, two with any of
    // the three faults.
    QTest::newRow("none") << QString() << 1;
    QTest::newRow("garbage") << "garbage" << 2;
    QTest::newRow("unknown type") << "unknownType" << 2;
    QTest::newRow("split") << "split" << 2;
}

void TstSimState::faultsShapeTheWrites()
{
    QFETCH(QString, fault);
    QFETCH(int, units);

    sim::FaultOptions faults;
    faults.garbage = fault == "garbage";
    faults.unknownType = fault == "unknownType";
    faults.split = fault == "split";
    // Each flag is set only in its own row, so at most one fault is active at a time.
    sim::FrameShaper shaper(faults, 3);
    sim::ModuleState state;
    const QByteArray answer = state.statusFrame(0);
    const QByteArray extra = state.parameterFrame();

    for (int round = 0; round < 20; ++round) { // random cuts and garbage differ per round
        const QVector<sim::WriteUnit> shaped = shaper.shape({answer, extra});
        QCOMPARE(shaped.size(), units);
        // Whatever comes first, both frames end the write in one piece, last.
        QByteArray all;
        for (const sim::WriteUnit &u : shaped)
            all += u.bytes;
        // Whatever a fault adds or cuts lies before the tail: the joined units must end with both
        // frames intact and in order.
        QVERIFY(all.endsWith(answer + extra));
        QCOMPARE(shaped.last().framesEnding, (QVector<quint8> {dvs::kStatusQuery, dvs::kParameterQuery}));
        const sim::WriteUnit &first = shaped.first();
        if (fault == "garbage") {
            // Garbage comes as its own first unit of 1 to kMaxGarbage bytes that completes no
            // frame.
            QVERIFY(first.bytes.size() >= 1 && first.bytes.size() <= sim::FrameShaper::kMaxGarbage);
            QVERIFY(first.framesEnding.isEmpty());
        } else if (fault == "unknownType") {
            QVERIFY(dvs::isValidResponseHeader(first.bytes));
            QCOMPARE(dvs::responseType(first.bytes), int(sim::FrameShaper::kUnknownType));
        } else if (fault == "split") {
            // A split gives a non-empty first unit shorter than the status frame, and the last
            // unit carries a pause of kSplitPauseMs before it.
            QVERIFY(!first.bytes.isEmpty() && first.bytes.size() < answer.size());
            QCOMPARE(shaped.last().pauseBeforeMs, sim::FrameShaper::kSplitPauseMs);
        }
    }
}

QTEST_GUILESS_MAIN(TstSimState)
#include "tst_simstate.moc"
