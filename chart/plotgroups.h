// The trend chart's four plots and the readings each draws, and the colours
// of their curves: the live chart and the review of a recording draw the
// same plots alike.
#pragma once

#include <QColor>

#include <initializer_list>

#include "device/protocol.h"

namespace dvs {

struct PlotGroup {
    const char *title; // translated in context "dvs::TrendWindow"
    std::initializer_list<StatusField> fields;
};

constexpr int kPlotGroupCount = 4;
// Top to bottom: drive currents, temperatures, cooler currents, optical powers.
extern const PlotGroup kPlotGroups[kPlotGroupCount];

// The colour of the n-th curve of a plot: told apart on the panel's light
// background, in the same order in every plot (laser, probe EDFA, pulse
// EDFA, Raman, grating, module).
QColor curveColour(int n);

} // namespace dvs
