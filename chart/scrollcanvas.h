// The canvas of a trend plot, which moves like a scope: when the view has
// only moved on in time, the picture kept from the last paint is shifted left
// by the columns that passed and only the new columns (and those the newest
// frames changed) are drawn, instead of every curve across the whole width.
// A shifted picture equals a whole redraw of the same view as long as time
// maps onto whole pixels the same way before and after (the window's view
// moves in whole pixel columns) and nothing else changed; everything else
// (span, zoom, size, legend, limits, value axis) is redrawn whole.
// Markers (dvs::TopMarker) are drawn over the picture at each paint.
#pragma once

#include <qwt_plot_canvas.h>

namespace dvs {

class ScrollCanvas : public QwtPlotCanvas
{
    Q_OBJECT

public:
    explicit ScrollCanvas(QwtPlot *plot);

    // Shifts the picture `dx` pixels to the left and draws the canvas anew
    // from the pixel column `fromX` to the right edge; it shows at the
    // window's next update (the caller may send it at once). False,
    // with nothing done, when there is no picture of the canvas's size to
    // shift: then replot() it whole.
    bool scrollLeft(int dx, int fromX);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace dvs
