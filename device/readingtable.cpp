/*
 * One table names every status reading: its field, an ASCII key for files, a caption and unit
 * marked for translation, an English text, and its decimals. Lookups index it by the field's
 * number, so entries must stay in StatusField order. Captions and units are translated at call
 * time under the dvs::Readings context. The three number formatters differ only in precision and
 * notation.
 */
#include "device/readingtable.h"

#include <QCoreApplication>
#include <QLocale>

namespace dvs {

// Temperatures, currents and cooler currents come in tenths, optical powers
// in hundredths.
const ReadingInfo kReadings[kStatusFieldCount] = {
    {StatusField::GratingTemperature, "grating_temperature_C", QT_TRANSLATE_NOOP("dvs::Readings", "光栅温度"),
        "Grating temp.", "℃", 1},
    {StatusField::RamanPower, "raman_power_dBm", QT_TRANSLATE_NOOP("dvs::Readings", "拉曼功率"), "Raman power", "dbm",
        2},
    {StatusField::PulseEdfaPower, "pulse_edfa_power_dBm", QT_TRANSLATE_NOOP("dvs::Readings", "脉冲EDFA功率"),
        "Pulse EDFA power", "dbm", 2},
    {StatusField::ProbeEdfaPower, "probe_edfa_power_dBm", QT_TRANSLATE_NOOP("dvs::Readings", "探测EDFA功率"),
        "Probe EDFA power", "dbm", 2},
    {StatusField::LaserPower, "laser_power_dBm", QT_TRANSLATE_NOOP("dvs::Readings", "Unl激光器功率"), "Laser power",
        "dbm", 2},
    {StatusField::LaserCurrent, "laser_current_mA", QT_TRANSLATE_NOOP("dvs::Readings", "Unl激光器电流"),
        "Laser current", "ma", 1},
    {StatusField::PulseEdfaCurrent, "pulse_edfa_current_mA", QT_TRANSLATE_NOOP("dvs::Readings", "脉冲EDFA电流"),
        "Pulse EDFA current", "ma", 1},
    {StatusField::RamanCurrent, "raman_current_mA", QT_TRANSLATE_NOOP("dvs::Readings", "拉曼电流"), "Raman current",
        "ma", 1},
    {StatusField::ProbeEdfaCurrent, "probe_edfa_current_mA", QT_TRANSLATE_NOOP("dvs::Readings", "探测EDFA电流"),
        "Probe EDFA current", "ma", 1},
    {StatusField::LaserTemperature, "laser_temperature_C", QT_TRANSLATE_NOOP("dvs::Readings", "Unl激光器温度"),
        "Laser temp.", "℃", 1},
    {StatusField::PulseEdfaTemperature, "pulse_edfa_temperature_C", QT_TRANSLATE_NOOP("dvs::Readings", "脉冲EDFA温度"),
        "Pulse EDFA temp.", "℃", 1},
    {StatusField::RamanTemperature, "raman_temperature_C", QT_TRANSLATE_NOOP("dvs::Readings", "拉曼温度"),
        "Raman temp.", "℃", 1},
    {StatusField::ProbeEdfaTemperature, "probe_edfa_temperature_C", QT_TRANSLATE_NOOP("dvs::Readings", "探测EDFA温度"),
        "Probe EDFA temp.", "℃", 1},
    {StatusField::LaserCoolerCurrent, "laser_cooler_current_mA",
        QT_TRANSLATE_NOOP("dvs::Readings", "Unl激光器制冷电流"), "Laser TEC", "ma", 1},
    {StatusField::PulseEdfaCoolerCurrent, "pulse_edfa_cooler_current_mA",
        QT_TRANSLATE_NOOP("dvs::Readings", "脉冲EDFA制冷电流"), "Pulse EDFA TEC", "ma", 1},
    {StatusField::RamanCoolerCurrent, "raman_cooler_current_mA", QT_TRANSLATE_NOOP("dvs::Readings", "拉曼制冷电流"),
        "Raman TEC", "ma", 1},
    {StatusField::ProbeEdfaCoolerCurrent, "probe_edfa_cooler_current_mA",
        QT_TRANSLATE_NOOP("dvs::Readings", "探测EDFA制冷电流"), "Probe EDFA TEC", "ma", 1},
    {StatusField::GratingCoolerCurrent, "grating_cooler_current_mA", QT_TRANSLATE_NOOP("dvs::Readings", "光栅制冷电流"),
        "Grating TEC", "ma", 1},
    {StatusField::ModuleTemperature, "module_temperature_C", QT_TRANSLATE_NOOP("dvs::Readings", "模块温度"),
        "Module temp.", "℃", 1},
};

// The enum's value is the index, which holds only for the nineteen StatusField values.
const ReadingInfo &readingInfo(StatusField field) { return kReadings[int(field)]; }

// QT_TRANSLATE_NOOP stored the source text untranslated, so translation happens here on each call.
// A change of language shows at the next call. The context must match the table's, or the source
// text comes back.
QString readingCaption(const ReadingInfo &info) { return QCoreApplication::translate("dvs::Readings", info.caption); }

// Units share that context, so "℃", "ma" and "dbm" can be translated too.
QString readingUnit(const ReadingInfo &info) { return QCoreApplication::translate("dvs::Readings", info.unit); }

// Six significant digits: 1234.56 stays "1234.56", while 1234567 turns into "1.23457e+06".
QString displayNumber(double value) { return QString::number(value, 'g', 6); }

// The fewest digits that read back as the same double, never an exponent: 0.1 gives "0.1" and 25
// gives "25".
QString plainNumber(double value) { return QString::number(value, 'f', QLocale::FloatingPointShortest); }

// With 2 decimals, -3.456 gives "-3.46". QString::number always writes '.', whatever the locale.
QString fixedNumber(const ReadingInfo &info, double value) { return QString::number(value, 'f', info.decimals); }

} // namespace dvs
