/*
 * Defines the trend window's four plot groups and the colour palette for the curves within a plot.
 * Each group has a translatable title and lists the status fields it plots.
 */
#include "chart/plotgroups.h"

#include <QtGlobal>

namespace dvs {

// The titles are marked with QT_TRANSLATE_NOOP under the dvs::TrendWindow context, so they are
// only looked up for translation when that context is used at display time.
const PlotGroup kPlotGroups[kPlotGroupCount] = {
    {QT_TRANSLATE_NOOP("dvs::TrendWindow", "驱动电流"),
        {StatusField::LaserCurrent, StatusField::ProbeEdfaCurrent, StatusField::PulseEdfaCurrent,
            StatusField::RamanCurrent}},
    {QT_TRANSLATE_NOOP("dvs::TrendWindow", "温度"),
        {StatusField::LaserTemperature, StatusField::ProbeEdfaTemperature, StatusField::PulseEdfaTemperature,
            StatusField::RamanTemperature, StatusField::GratingTemperature, StatusField::ModuleTemperature}},
    {QT_TRANSLATE_NOOP("dvs::TrendWindow", "制冷电流"),
        {StatusField::LaserCoolerCurrent, StatusField::ProbeEdfaCoolerCurrent, StatusField::PulseEdfaCoolerCurrent,
            StatusField::RamanCoolerCurrent, StatusField::GratingCoolerCurrent}},
    {QT_TRANSLATE_NOOP("dvs::TrendWindow", "光功率"),
        {StatusField::LaserPower, StatusField::ProbeEdfaPower, StatusField::PulseEdfaPower, StatusField::RamanPower}},
};

QColor curveColour(int n)
{
    static const QColor colours[] = {
        QColor(0x1f, 0x77, 0xb4),
        QColor(0xd6, 0x27, 0x28),
        QColor(0x2c, 0xa0, 0x2c),
        QColor(0xff, 0x7f, 0x0e),
        QColor(0x94, 0x67, 0xbd),
        QColor(0x8c, 0x56, 0x4b),
    };
    // Six colours that repeat: n 6 gives the first colour again, so the six fields of the largest
    // group each get a different colour.
    return colours[n % int(sizeof colours / sizeof colours[0])];
}

} // namespace dvs
