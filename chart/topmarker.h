// A plot marker drawn above the picture rather than in it: the trend chart's
// canvas moves its picture sideways as time passes, and a line across the
// whole plot with its label at the left edge would move with it. The canvas
// draws these markers on top at every paint instead (dvs::ScrollCanvas).
#pragma once

#include <qwt_plot_marker.h>

namespace dvs {

class TopMarker : public QwtPlotMarker
{
public:
    using QwtPlotMarker::QwtPlotMarker;

    // Nothing in the picture.
    void draw(
        QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &canvasRect) const override;
    // Over it, by the canvas.
    void drawOnTop(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &canvasRect) const;
};

} // namespace dvs
