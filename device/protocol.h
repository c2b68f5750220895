// The bytes on the serial line between host and module: command frames, the
// response header, the checksum, and the payloads of the two response types
// that the host decodes. Pure functions over byte arrays: no port, no objects.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <array>

namespace dvs {

// The four devices that take commands, in the order of their command codes.
enum class Device { Laser, ProbeEdfa, PulseEdfa, Raman };
constexpr int kDeviceCount = 4;

quint8 pumpOnCode(Device d);   // 1..4
quint8 pumpOffCode(Device d);  // 6..9
quint8 setPointCode(Device d); // 17..20
// The highest drive-current set-point a device takes, in mA (laser 180, the
// EDFAs 150, Raman 1100); the lowest is 0.
quint16 setPointMaximum(Device d);
// The two queries; the module answers each with a response of the same type.
constexpr quint8 kParameterQuery = 24, kStatusQuery = 27;

// CRC-16/MODBUS over data[2..length-1] (the sync bytes are left out);
// 0xFFFF when there is nothing after the sync bytes.
quint16 crc16(const uchar *data, int length);

constexpr int kCommandFrameLength = 11;
// 55 AA FF FF FF 02 code value(BE) crc16(BE) over offsets 2..8.
QByteArray commandFrame(quint8 code, quint16 value = 0);
// The code and value of an 11-byte command frame that is, byte for byte, the
// frame commandFrame() builds for them (fixed bytes and checksum included);
// false, leaving the outputs untouched, for anything else.
bool parseCommandFrame(const QByteArray &frame, quint8 *code, quint16 *value);

// A response starts AA 55 FF FF FF L type, with L (1..255) saying that the
// whole frame is L + 11 bytes long.
// A module's frame begins AA 55 (commands begin the other way round).
constexpr quint8 kSyncFirst = 0xAA, kSyncSecond = 0x55;
constexpr int kResponseHeaderLength = 6;
constexpr int kResponseFrameMaxLength = 255 + 11;
bool isValidResponseHeader(const char *data, int size); // false under 6 bytes
bool isValidResponseHeader(const QByteArray &bytes);
// L + 11 from byte 5; -1 when fewer than 6 bytes are given.
int responseFrameLength(const QByteArray &header);
// The response type (byte 6: kStatusQuery, kParameterQuery or another) of
// bytes that begin with a valid header and a type; -1 otherwise.
int responseType(const QByteArray &frame);
// AA 55 FF FF FF L type payload, where the payload is everything from
// offset 7 on (5..259 bytes) and L = payload.size() - 4. Empty when the
// payload's size is outside that range.
QByteArray responseFrame(quint8 type, const QByteArray &payload);

// The nineteen readings of a status frame, in the order of their offsets.
enum class StatusField {
    GratingTemperature,
    RamanPower,
    PulseEdfaPower,
    ProbeEdfaPower,
    LaserPower,
    LaserCurrent,
    PulseEdfaCurrent,
    RamanCurrent,
    ProbeEdfaCurrent,
    LaserTemperature,
    PulseEdfaTemperature,
    RamanTemperature,
    ProbeEdfaTemperature,
    LaserCoolerCurrent,
    PulseEdfaCoolerCurrent,
    RamanCoolerCurrent,
    ProbeEdfaCoolerCurrent,
    GratingCoolerCurrent,
    ModuleTemperature
};
constexpr int kStatusFieldCount = 19;
// The shortest frames that hold every field of their type.
constexpr int kStatusFrameMinLength = 53, kParameterFrameMinLength = 15;
// That length for a response type; 0 for a type the host does not decode.
int layoutLength(int responseType);
// Whether a response frame is long enough for the layout of its type (a
// frame of a type without a layout always is).
bool holdsLayout(const QByteArray &frame);

// Physical values (℃, mA, dBm), indexed by StatusField.
using StatusReadings = std::array<double, kStatusFieldCount>;
// False, leaving *out untouched, when the frame is shorter than 53 bytes.
// The header and the type are not checked here.
bool decodeStatus(const QByteArray &frame, StatusReadings *out);

// The four current set-points as sent, indexed by Device.
using SetPoints = std::array<quint16, kDeviceCount>;
// False, leaving *out untouched, when the frame is shorter than 15 bytes.
bool decodeParameters(const QByteArray &frame, SetPoints *out);

int statusFieldOffset(StatusField f);
// The width of the range a field's word can carry, in its unit (6553.5 ℃
// for a temperature in tenths): no difference of two readings is larger.
double statusFieldSpan(StatusField f);
// The raw word whose reading is nearest to `physical`, clamped to the
// word's range (signed for the laser power, unsigned for all others).
quint16 encodeStatusWord(StatusField f, double physical);

} // namespace dvs
