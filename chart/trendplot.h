// One of the trend chart's four plots, built alike for the live chart and
// the review of a recording: the value axis titled after its group, the
// time axis (shown on the lowest plot alone), the grids, a curve for each
// reading of the group, and a legend beside it whose entries show or hide
// the curves. What differs between the two windows (the canvas, a zoomer or
// cursors) the window adds.
#pragma once

#include <QPalette>

#include <array>
#include <functional>

#include "chart/plotgroups.h"

class QWidget;
class QwtLegend;
class QwtPlot;
class QwtPlotCanvas;

namespace dvs {

class TraceCurve;

using TraceCurves = std::array<TraceCurve *, kStatusFieldCount>;

// The plot of group `index` in `host`, on the canvas `makeCanvas` makes for
// it; the curves of its readings go into `curves`. Time on the bottom axis
// is local time at `utcOffsetSeconds` from UTC.
QwtPlot *buildTrendPlot(int index, QWidget *host, const QPalette &palette, int leftAxisExtent, int utcOffsetSeconds,
    const std::function<QwtPlotCanvas *(QwtPlot *)> &makeCanvas, TraceCurves *curves);

// Its legend, `width` wide, every entry checked; a click on an entry shows
// or hides its curve, then `toggled` runs.
QwtLegend *buildTrendLegend(QwtPlot *plot, int index, QWidget *host, int width, const TraceCurves &curves,
    const std::function<void()> &toggled);

// The canvases begin and end at one x, so that a time stands at the same
// pixel in every plot. Left: every value axis as wide as the widest one
// needs with its title (a wrapped title takes room of its own), its labels
// at least `minLabelExtent`; `extents` holds each axis's labels' extent
// from the last call, and the layouts are updated when one changed. Right:
// the room the lowest plot keeps for its time labels, kept by the plots
// above as well.
void alignTrendCanvases(
    const std::array<QwtPlot *, kPlotGroupCount> &plots, int minLabelExtent, std::array<int, kPlotGroupCount> *extents);

} // namespace dvs
