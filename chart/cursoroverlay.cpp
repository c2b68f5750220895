/*
 * Paints vertical cursor lines, with optional labels, on an overlay widget above a QwtPlot canvas.
 * setCursors stores the list and asks for a repaint. drawOverlay and maskHint both map each
 * cursor's time to a canvas x through the plot's bottom-axis map, so the mask covers the places
 * where lines and labels are drawn.
 */
#include "chart/cursoroverlay.h"

#include <QFontMetrics>
#include <QPainter>

#include <qwt_plot.h>
#include <qwt_scale_map.h>

namespace dvs {

namespace {

// Room beside a line for its label.
const int kLabelRoom = 16;

} // namespace

CursorOverlay::CursorOverlay(QwtPlot *plot)
    : QwtWidgetOverlay(plot->canvas())
    , m_plot(plot)
{ }

void CursorOverlay::setCursors(const QVector<Cursor> &cursors)
{
    m_cursors = cursors;
    updateOverlay();
}

int CursorOverlay::xOf(const Cursor &cursor) const
{
    // Uses the canvas map from the plot's last layout, so cursors follow its current zoom and
    // scroll.
    return qRound(m_plot->canvasMap(QwtPlot::xBottom).transform(cursor.time));
}

void CursorOverlay::drawOverlay(QPainter *painter) const
{
    for (const Cursor &cursor : m_cursors) {
        const int x = xOf(cursor);
        painter->setPen(QPen(cursor.colour, 1, cursor.style));
        painter->drawLine(x, 0, x, height());
        if (!cursor.label.isEmpty())
            painter->drawText(x + 3, QFontMetrics(font()).ascent() + 2, cursor.label);
    }
}

QRegion CursorOverlay::maskHint() const
{
    QRegion region;
    for (const Cursor &cursor : m_cursors) {
        const int x = xOf(cursor);
        // Three pixels around a bare line, or kLabelRoom more to its right when it has a label.
        region += QRect(x - 1, 0, cursor.label.isEmpty() ? 3 : kLabelRoom + 3, height());
    }
    return region;
}

} // namespace dvs
