#include "device/protocol.h"

#include <cmath>

namespace dvs {

namespace {

struct DeviceCodes {
    quint8 pumpOn, pumpOff, setPoint;
};

// Indexed by Device. Pump off is the on-code plus 5, the set-point 16 plus it.
constexpr std::array<DeviceCodes, kDeviceCount> kDeviceCodes = {{
    {1, 6, 17}, // laser
    {2, 7, 18}, // probe EDFA
    {3, 8, 19}, // pulse EDFA
    {4, 9, 20}, // Raman
}};

// Indexed by Device.
constexpr std::array<quint16, kDeviceCount> kSetPointMaxima = {{180, 150, 150, 1100}};

// A reading is (raw - zero) / divisor; the laser power word alone is signed.
struct FieldRule {
    int offset;
    int zero;
    int divisor;
    bool isSigned;
};

constexpr FieldRule tenths(int offset) { return {offset, 0, 10, false}; }
constexpr FieldRule power(int offset) { return {offset, 10000, 100, false}; }
constexpr FieldRule coolerCurrent(int offset) { return {offset, 10000, 10, false}; }

// Indexed by StatusField. The words at 17, 25, 35 and 45 carry nothing the host reads.
constexpr std::array<FieldRule, kStatusFieldCount> kStatusLayout = {{
    tenths(7),              // grating temperature, 0.1 ℃
    power(9),               // Raman power, 0.01 dBm around 10000
    power(11),              // pulse EDFA power
    power(13),              // probe EDFA power
    {15, 10000, 100, true}, // laser power, the one signed word
    tenths(19),             // laser current, 0.1 mA
    tenths(21),             // pulse EDFA current
    tenths(23),             // Raman current
    tenths(27),             // probe EDFA current
    tenths(29),             // laser temperature, 0.1 ℃
    tenths(31),             // pulse EDFA temperature
    tenths(33),             // Raman temperature
    tenths(37),             // probe EDFA temperature
    coolerCurrent(39),      // laser cooler current, 0.1 mA around 10000
    coolerCurrent(41),      // pulse EDFA cooler current
    coolerCurrent(43),      // Raman cooler current
    coolerCurrent(47),      // probe EDFA cooler current
    coolerCurrent(49),      // grating cooler current
    {51, 1000, 10, false},  // module temperature, 0.1 ℃ from -100 ℃
}};

constexpr int kParameterOffset = 7; // four words, in Device order
constexpr uchar kFill = 0xFF;

const DeviceCodes &codesOf(Device d) { return kDeviceCodes[static_cast<int>(d)]; }
const FieldRule &ruleOf(StatusField f) { return kStatusLayout[static_cast<int>(f)]; }

quint16 wordAt(const uchar *data, int offset) { return quint16((data[offset] << 8) | data[offset + 1]); }

void appendWord(QByteArray *bytes, quint16 word)
{
    bytes->append(char(word >> 8));
    bytes->append(char(word & 0xFF));
}

const uchar *bytesOf(const QByteArray &a) { return reinterpret_cast<const uchar *>(a.constData()); }

} // namespace

quint8 pumpOnCode(Device d) { return codesOf(d).pumpOn; }
quint8 pumpOffCode(Device d) { return codesOf(d).pumpOff; }
quint8 setPointCode(Device d) { return codesOf(d).setPoint; }
quint16 setPointMaximum(Device d) { return kSetPointMaxima[static_cast<int>(d)]; }

quint16 crc16(const uchar *data, int length)
{
    quint16 crc = 0xFFFF;
    for (int i = 2; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}

QByteArray commandFrame(quint8 code, quint16 value)
{
    QByteArray frame;
    frame.reserve(kCommandFrameLength);
    frame.append(char(0x55)).append(char(0xAA));
    frame.append(3, char(kFill));
    frame.append(char(0x02)).append(char(code));
    appendWord(&frame, value);
    appendWord(&frame, crc16(bytesOf(frame), frame.size()));
    return frame;
}

bool parseCommandFrame(const QByteArray &frame, quint8 *code, quint16 *value)
{
    if (frame.size() != kCommandFrameLength)
        return false;
    const quint8 c = bytesOf(frame)[6];
    const quint16 v = wordAt(bytesOf(frame), 7);
    if (frame != commandFrame(c, v))
        return false;
    *code = c;
    *value = v;
    return true;
}

bool isValidResponseHeader(const char *data, int size)
{
    if (size < kResponseHeaderLength)
        return false;
    const auto *b = reinterpret_cast<const uchar *>(data);
    return b[0] == kSyncFirst && b[1] == kSyncSecond && b[2] == kFill && b[3] == kFill && b[4] == kFill && b[5] != 0;
}

bool isValidResponseHeader(const QByteArray &bytes) { return isValidResponseHeader(bytes.constData(), bytes.size()); }

int responseFrameLength(const QByteArray &header)
{
    if (header.size() < kResponseHeaderLength)
        return -1;
    return bytesOf(header)[5] + 11;
}

int responseType(const QByteArray &frame)
{
    if (frame.size() <= kResponseHeaderLength || !isValidResponseHeader(frame))
        return -1;
    return bytesOf(frame)[kResponseHeaderLength];
}

int layoutLength(int responseType)
{
    switch (responseType) {
    case kStatusQuery:
        return kStatusFrameMinLength;
    case kParameterQuery:
        return kParameterFrameMinLength;
    default:
        return 0;
    }
}

bool holdsLayout(const QByteArray &frame) { return frame.size() >= layoutLength(responseType(frame)); }

QByteArray responseFrame(quint8 type, const QByteArray &payload)
{
    const int length = payload.size() - 4;
    if (length < 1 || length > 255)
        return QByteArray();
    QByteArray frame;
    frame.reserve(length + 11);
    frame.append(char(kSyncFirst)).append(char(kSyncSecond));
    frame.append(3, char(kFill));
    frame.append(char(length)).append(char(type));
    frame.append(payload);
    return frame;
}

bool decodeStatus(const QByteArray &frame, StatusReadings *out)
{
    if (frame.size() < kStatusFrameMinLength)
        return false;
    const uchar *data = bytesOf(frame);
    for (int i = 0; i < kStatusFieldCount; ++i) {
        const FieldRule &rule = kStatusLayout[i];
        const quint16 word = wordAt(data, rule.offset);
        const int raw = rule.isSigned ? int(qint16(word)) : int(word);
        (*out)[i] = double(raw - rule.zero) / rule.divisor;
    }
    return true;
}

bool decodeParameters(const QByteArray &frame, SetPoints *out)
{
    if (frame.size() < kParameterFrameMinLength)
        return false;
    const uchar *data = bytesOf(frame);
    for (int i = 0; i < kDeviceCount; ++i)
        (*out)[i] = wordAt(data, kParameterOffset + 2 * i);
    return true;
}

int statusFieldOffset(StatusField f) { return ruleOf(f).offset; }

double statusFieldSpan(StatusField f) { return 65535.0 / ruleOf(f).divisor; }

quint16 encodeStatusWord(StatusField f, double physical)
{
    const FieldRule &rule = ruleOf(f);
    const double low = rule.isSigned ? -32768.0 : 0.0;
    const double high = rule.isSigned ? 32767.0 : 65535.0;
    double raw = std::round(physical * rule.divisor + rule.zero);
    if (!(raw >= low)) // also NaN
        raw = low;
    if (raw > high)
        raw = high;
    return quint16(qint32(raw)); // two's complement for the signed word
}

} // namespace dvs
