// The wire protocol as pure code: checksum, response headers, building
// response frames, and reading status and parameter payloads.
#include <QtTest>

#include "device/protocol.h"
#include "tests/support/frames.h"

#include <cmath>
#include <limits>
#include <vector>

using namespace dvs;

// Registers StatusField with the meta-type system so that it can be a column type for
// QTest::addColumn and QFETCH in the data-driven tests below.
Q_DECLARE_METATYPE(dvs::StatusField)

namespace {

// Turns hex text into raw bytes, so each frame in the tables can be written as readable digits.
QByteArray hex(const char *text) { return QByteArray::fromHex(text); }

using dvs::testing::statusFrame;

// Writes the word high byte first, the order the protocol uses for every two-byte field. Both
// offset and offset + 1 must lie inside the frame.
void putWord(QByteArray *frame, int offset, quint16 word)
{
    (*frame)[offset] = char(word >> 8);
    (*frame)[offset + 1] = char(word & 0xFF);
}

// A frame whose storage ends exactly at its last byte, so that a sanitizer
// build catches any read past the end.
struct ExactFrame {
    // Declared before frame, so it is built first and already holds the bytes when frame wraps
    // them.
    std::vector<char> storage;
    // Wraps storage without copying it, so it is valid only while this ExactFrame lives. A copy of
    // an ExactFrame would point at the source's storage, not its own.
    QByteArray frame;
    explicit ExactFrame(const QByteArray &bytes)
        : storage(bytes.constBegin(), bytes.constEnd())
        , frame(QByteArray::fromRawData(storage.data(), int(storage.size())))
    { }
};

} // namespace

// Covers checksum, command frames, response headers and frames, and decoding and encoding of
// status and parameter payloads.
class TestProtocol : public QObject
{
    Q_OBJECT

private slots:
    // Expected CRCs: the first two bytes are never covered, so inputs of two bytes or fewer keep
    // the starting value 0xFFFF.
    void crc16_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("crc");
        QTest::newRow("empty") << QByteArray() << 0xFFFF;
        QTest::newRow("one byte") << hex("12") << 0xFFFF;
        QTest::newRow("two bytes") << hex("55aa") << 0xFFFF;
        // Swapping the leading sync bytes for zeros in the next row leaves the value unchanged,
        // which shows the first two bytes are skipped whatever they hold.
        QTest::newRow("check value behind sync bytes") << QByteArray("\x55\xAA"
                                                                     "123456789")
                                                       << 0x4B37;
        // The explicit size 11 is needed because the leading zero bytes would otherwise end the C
        // string at once.
        QTest::newRow("check value behind other bytes") << QByteArray("\x00\x00"
                                                                      "123456789",
                                                               11)
                                                        << 0x4B37;
        QTest::newRow("one covered byte") << hex("55aa01") << 0x807E;
        // The same value appears as the last two bytes of the status query frame in
        // parsingCommandFrames_data, written high byte first.
        QTest::newRow("status query") << hex("55aaffffff021b0000") << 0xAB65;
    }
    void crc16()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, crc);
        QCOMPARE(int(dvs::crc16(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size())), crc);
    }

    void commandFrameCarriesItsValueHighByteFirst()
    {
        // Layout: 55 AA, three FF, 02, the code, the value high byte first (0x044C = 1100), then
        // the CRC of everything after the first two bytes.
        QCOMPARE(commandFrame(setPointCode(Device::Raman), 1100), hex("55aaffffff0214044c9d56"));
        // With no value given, the frame carries a zero value word.
        QCOMPARE(commandFrame(kParameterQuery), hex("55aaffffff02180000ab95"));
    }

    // Rows for response headers: sync AA 55 (reversed from commands), three FF, then a length byte
    // at offset 5. The frame length is that byte plus 11, for example 0x04 + 11 = 15.
    void responseHeader_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("frameLength");
        QTest::newRow("parameter frame") << hex("aa55ffffff0418") << true << 15;
        QTest::newRow("shortest") << hex("aa55ffffff01") << true << 12;
        QTest::newRow("longest") << hex("aa55ffffffff") << true << 266;
        // The length is still computed from byte 5 when the header is rejected, here 0 + 11 = 11.
        // The same holds for the bad-sync rows below.
        QTest::newRow("length 0") << hex("aa55ffffff00") << false << 11;
        QTest::newRow("command sync order") << hex("55aaffffff04") << false << 15;
        QTest::newRow("byte 2 not FF") << hex("aa55feffff04") << false << 15;
        QTest::newRow("byte 3 not FF") << hex("aa55fffeff04") << false << 15;
        QTest::newRow("byte 4 not FF") << hex("aa55fffffe04") << false << 15;
        // With fewer than six bytes there is no length byte, so the length is -1.
        QTest::newRow("five bytes") << hex("aa55ffffff") << false << -1;
        QTest::newRow("nothing") << QByteArray() << false << -1;
    }
    void responseHeader()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        QFETCH(int, frameLength);
        QCOMPARE(isValidResponseHeader(bytes), valid);
        QCOMPARE(responseFrameLength(bytes), frameLength);
    }

    // Rows for building response frames: the frame is the payload plus 7 header bytes, and only
    // payloads of 5 to 259 bytes are accepted.
    void buildingResponseFrames_data()
    {
        QTest::addColumn<int>("payloadSize");
        QTest::addColumn<int>("frameSize");
        // A payload outside 5..259 yields an empty frame rather than a truncated or malformed one.
        QTest::newRow("too short") << 4 << 0;
        QTest::newRow("shortest") << 5 << 12;
        QTest::newRow("parameter") << 8 << 15;
        QTest::newRow("status") << 46 << 53;
        QTest::newRow("longest") << 259 << 266;
        QTest::newRow("too long") << 260 << 0;
    }
    void buildingResponseFrames()
    {
        QFETCH(int, payloadSize);
        QFETCH(int, frameSize);
        const QByteArray payload(payloadSize, '\x5A');
        const QByteArray frame = responseFrame(0x42, payload);
        QCOMPARE(frame.size(), frameSize);
        // An empty frame means it was refused, so there is nothing more to check.
        if (frameSize == 0)
            return;
        QVERIFY(isValidResponseHeader(frame));
        QCOMPARE(dvs::responseFrameLength(frame), frameSize);
        QCOMPARE(responseType(frame), 0x42);
        // The payload starts at offset 7, after two sync bytes, three FF, the length byte and the
        // type byte.
        QCOMPARE(frame.mid(7), payload);
    }

    // The type and whether the frame is long enough for its layout, read
    // from any bytes: what the stream, the window and dvs-ctl decide by.
    void responseTypeAndLayout_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("holds");
        const QByteArray status = statusFrame();
        QTest::newRow("status") << status << int(kStatusQuery) << true;
        // The status frame is 53 bytes (46 payload + 7), so 52 bytes is too short for the status
        // layout.
        QTest::newRow("status, one byte short") << status.left(52) << int(kStatusQuery) << false;
        QTest::newRow("status, longer") << status + "xy" << int(kStatusQuery) << true;
        QTest::newRow("parameters") << responseFrame(kParameterQuery, QByteArray(8, '\0')) << int(kParameterQuery)
                                    << true;
        QTest::newRow("parameters, short")
            << responseFrame(kParameterQuery, QByteArray(7, '\0')) << int(kParameterQuery) << false;
        // A type with no known layout always holds, because there is nothing to check its length
        // against.
        QTest::newRow("unknown type") << responseFrame(0x05, QByteArray(5, '\0')) << 5 << true;
        // Six bytes form a valid header but have no type byte, so the type is -1.
        QTest::newRow("header without type") << status.left(6) << -1 << true;
        QTest::newRow("bad sync") << hex("aa54ffffff2a1b") << -1 << true;
        QTest::newRow("length 0") << hex("aa55ffffff001b") << -1 << true;
        QTest::newRow("empty") << QByteArray() << -1 << true;
    }
    void responseTypeAndLayout()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, type);
        QFETCH(bool, holds);
        // Wrapping the row bytes in ExactFrame lets a sanitizer catch a read of the byte after the
        // frame.
        const ExactFrame exact(bytes);
        QCOMPARE(responseType(exact.frame), type);
        QCOMPARE(holdsLayout(exact.frame), holds);
    }

    // A command frame reads back only when it is byte for byte the one built.
    void parsingCommandFrames_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("good");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("value");
        QTest::newRow("Raman set-point 1100") << hex("55aaffffff0214044c9d56") << true << 20 << 1100;
        QTest::newRow("status query") << hex("55aaffffff021b0000ab65") << true << 27 << 0;
        // The bad rows expect both outputs to be zero, the values they start with below.
        QTest::newRow("bad checksum") << hex("55aaffffff021b0000ab66") << false << 0 << 0;
        // Byte 5 must be 02 for a command frame.
        QTest::newRow("not 02") << hex("55aaffffff031b0000ab65") << false << 0 << 0;
        QTest::newRow("short") << hex("55aaffffff021b0000ab") << false << 0 << 0;
        QTest::newRow("long") << hex("55aaffffff021b0000ab6500") << false << 0 << 0;
    }
    void parsingCommandFrames()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, good);
        QFETCH(int, code);
        QFETCH(int, value);
        const ExactFrame exact(bytes);
        // Starts at zero so rejected frames can be checked against the zero expected in the table.
        quint8 readCode = 0;
        quint16 readValue = 0;
        QCOMPARE(parseCommandFrame(exact.frame, &readCode, &readValue), good);
        QCOMPARE(int(readCode), code);
        QCOMPARE(int(readValue), value);
    }

    // Each row writes one raw word at the field's offset in an otherwise
    // zero status frame. The same table checks the inverse used to answer.
    void statusField_data()
    {
        QTest::addColumn<StatusField>("field");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("raw");
        QTest::addColumn<double>("physical");
        using F = StatusField;
        // The rows imply the scalings: temperatures and currents are raw / 10; powers are (raw -
        // 10000) / 100; cooler currents are (raw - 10000) / 10; module temperature is (raw - 1000)
        // / 10.
        QTest::newRow("grating temperature") << F::GratingTemperature << 7 << 253 << 25.3;
        // For example, (65535 - 10000) / 100 = 555.35.
        QTest::newRow("Raman power FFFF") << F::RamanPower << 9 << 0xFFFF << 555.35;
        QTest::newRow("pulse EDFA power FFFF") << F::PulseEdfaPower << 11 << 0xFFFF << 555.35;
        QTest::newRow("probe EDFA power FFFF") << F::ProbeEdfaPower << 13 << 0xFFFF << 555.35;
        // Laser power reads the word as signed: 0xFFFF is -1, and (-1 - 10000) / 100 = -100.01.
        QTest::newRow("laser power FFFF, signed") << F::LaserPower << 15 << 0xFFFF << -100.01;
        QTest::newRow("laser power 10000") << F::LaserPower << 15 << 10000 << 0.0;
        QTest::newRow("Raman power 10000") << F::RamanPower << 9 << 10000 << 0.0;
        QTest::newRow("Raman power 10001") << F::RamanPower << 9 << 10001 << 0.01;
        QTest::newRow("Raman power 9000") << F::RamanPower << 9 << 9000 << -10.0;
        QTest::newRow("Raman power 0") << F::RamanPower << 9 << 0 << -100.0;
        QTest::newRow("laser current") << F::LaserCurrent << 19 << 1234 << 123.4;
        QTest::newRow("pulse EDFA current") << F::PulseEdfaCurrent << 21 << 1 << 0.1;
        QTest::newRow("Raman current") << F::RamanCurrent << 23 << 10 << 1.0;
        QTest::newRow("probe EDFA current") << F::ProbeEdfaCurrent << 27 << 1500 << 150.0;
        QTest::newRow("laser temperature 65535") << F::LaserTemperature << 29 << 65535 << 6553.5;
        QTest::newRow("pulse EDFA temperature") << F::PulseEdfaTemperature << 31 << 250 << 25.0;
        QTest::newRow("Raman temperature") << F::RamanTemperature << 33 << 301 << 30.1;
        QTest::newRow("probe EDFA temperature") << F::ProbeEdfaTemperature << 37 << 0 << 0.0;
        // For example, (9950 - 10000) / 10 = -5.0.
        QTest::newRow("laser cooler 9950") << F::LaserCoolerCurrent << 39 << 9950 << -5.0;
        QTest::newRow("pulse EDFA cooler 10000") << F::PulseEdfaCoolerCurrent << 41 << 10000 << 0.0;
        QTest::newRow("Raman cooler 10123") << F::RamanCoolerCurrent << 43 << 10123 << 12.3;
        QTest::newRow("probe EDFA cooler 0") << F::ProbeEdfaCoolerCurrent << 47 << 0 << -1000.0;
        QTest::newRow("grating cooler") << F::GratingCoolerCurrent << 49 << 10500 << 50.0;
        // For example, (1253 - 1000) / 10 = 25.3.
        QTest::newRow("module temperature 1253") << F::ModuleTemperature << 51 << 1253 << 25.3;
        QTest::newRow("module temperature 0") << F::ModuleTemperature << 51 << 0 << -100.0;
        QTest::newRow("module temperature 1000") << F::ModuleTemperature << 51 << 1000 << 0.0;
    }
    void statusField()
    {
        QFETCH(StatusField, field);
        QFETCH(int, offset);
        QFETCH(int, raw);
        QFETCH(double, physical);
        QCOMPARE(statusFieldOffset(field), offset);

        // All other words stay zero, so only the field under test differs from the zero-frame
        // readings.
        QByteArray frame = statusFrame();
        putWord(&frame, offset, quint16(raw));
        StatusReadings readings {};
        QVERIFY(decodeStatus(frame, &readings));
        // Readings are indexed by the StatusField enum value.
        const double value = readings[size_t(field)];
        QVERIFY2(std::abs(value - physical) < 1e-9, qPrintable(QString::number(value, 'g', 17)));
        // What the panel shows: six significant digits, exact decimals.
        QCOMPARE(QString::number(value), QString::number(physical));

        // Encoding the expected physical value must give back the exact raw word.
        QCOMPARE(int(encodeStatusWord(field, physical)), raw);
    }

    // Rows for encoding out-of-range or unusual values: the encoder clamps to the word's range and
    // rounds to the nearest raw step.
    void encodeClampsToTheWord_data()
    {
        QTest::addColumn<StatusField>("field");
        QTest::addColumn<double>("physical");
        QTest::addColumn<int>("raw");
        using F = StatusField;
        // Laser power is signed, so it clamps to the int16 limits 0x8000 and 0x7FFF instead of 0
        // and 0xFFFF.
        QTest::newRow("laser power far below") << F::LaserPower << -1000.0 << 0x8000;
        QTest::newRow("laser power far above") << F::LaserPower << 1000.0 << 0x7FFF;
        QTest::newRow("Raman power below 0 raw") << F::RamanPower << -200.0 << 0;
        QTest::newRow("Raman power above") << F::RamanPower << 1000.0 << 0xFFFF;
        QTest::newRow("module temperature below") << F::ModuleTemperature << -150.0 << 0;
        // 12.349 × 10 = 123.49, which rounds to 123.
        QTest::newRow("nearest word") << F::LaserCurrent << 12.349 << 123;
        // A NaN input maps to 0, while positive infinity clamps to 0xFFFF.
        QTest::newRow("not a number") << F::LaserCurrent << std::numeric_limits<double>::quiet_NaN() << 0;
        QTest::newRow("infinity") << F::LaserCurrent << std::numeric_limits<double>::infinity() << 0xFFFF;
    }
    void encodeClampsToTheWord()
    {
        QFETCH(StatusField, field);
        QFETCH(double, physical);
        QFETCH(int, raw);
        QCOMPARE(int(encodeStatusWord(field, physical)), raw);
    }

    void parameterFrame()
    {
        // A type 0x18 response with four words, read in the order Laser, ProbeEdfa, PulseEdfa,
        // Raman.
        const ExactFrame exact(hex("aa55ffffff0418"
                                   "00c8"
                                   "0096"
                                   "0001"
                                   "044c"));
        SetPoints setPoints {};
        QVERIFY(decodeParameters(exact.frame, &setPoints));
        QCOMPARE(setPoints[size_t(Device::Laser)], quint16(200));
        QCOMPARE(setPoints[size_t(Device::ProbeEdfa)], quint16(150));
        QCOMPARE(setPoints[size_t(Device::PulseEdfa)], quint16(1));
        QCOMPARE(setPoints[size_t(Device::Raman)], quint16(1100));
    }

    // A frame too short for its layout is refused and nothing is written;
    // the shortest that fits is read to its last byte and no further.
    void shortFrames()
    {
        const QByteArray status = statusFrame();
        // The fill values act as sentinels, proving that a refused frame leaves the output
        // untouched.
        StatusReadings readings;
        readings.fill(42.0);
        // The temporary ExactFrame lives until the end of the full expression, so its frame stays
        // valid for the whole call.
        QVERIFY(!decodeStatus(ExactFrame(status.left(kStatusFrameMinLength - 1)).frame, &readings));
        QCOMPARE(readings[0], 42.0);
        QCOMPARE(readings[kStatusFieldCount - 1], 42.0);
        QVERIFY(decodeStatus(ExactFrame(status.left(kStatusFrameMinLength)).frame, &readings));
        // The zero raw word at offset 51 decodes to (0 - 1000) / 10 = -100.0. This proves the last
        // word of the shortest frame was read.
        QCOMPARE(readings[size_t(StatusField::ModuleTemperature)], -100.0);

        const QByteArray parameters = hex("aa55ffffff0418"
                                          "0001"
                                          "0002"
                                          "0003"
                                          "0004");
        SetPoints setPoints;
        setPoints.fill(7);
        QVERIFY(!decodeParameters(ExactFrame(parameters.left(kParameterFrameMinLength - 1)).frame, &setPoints));
        QCOMPARE(setPoints[0], quint16(7));
        // An empty frame is refused as well, and the output is not changed.
        QVERIFY(!decodeParameters(QByteArray(), &setPoints));
        QVERIFY(decodeParameters(ExactFrame(parameters).frame, &setPoints));
        // Raman is the last word, so reading 4 shows decoding reached the frame's final byte.
        QCOMPARE(setPoints[size_t(Device::Raman)], quint16(4));
    }
};

// Runs the test slots without creating any application object.
QTEST_APPLESS_MAIN(TestProtocol)
#include "tst_protocol.moc"
