/*
 * Keeps markers out of the stored canvas picture: the usual draw paints nothing, and drawOnTop
 * runs the base marker drawing when ScrollCanvas paints over the picture.
 */
#include "chart/topmarker.h"

namespace dvs {

// Empty, so neither a whole replot nor ScrollCanvas::scrollLeft's item loop puts the marker into
// the picture that gets shifted.
void TopMarker::draw(QPainter *, const QwtScaleMap &, const QwtScaleMap &, const QRectF &) const { }

void TopMarker::drawOnTop(
    QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &canvasRect) const
{
    QwtPlotMarker::draw(painter, xMap, yMap, canvasRect);
}

} // namespace dvs
