#include "chart/tracecurve.h"

#include <QPainter>

#include <qwt_clipper.h>
#include <qwt_painter.h>
#include <qwt_scale_map.h>

namespace dvs {

namespace {

// A lone reading shows as a square of this many pixels.
const int kDotSize = 3;

} // namespace

TraceCurve::TraceCurve(const QString &title)
    : QwtPlotCurve(title)
{ }

void TraceCurve::setTrace(const Trace &trace)
{
    m_runStarts = trace.runStarts;
    setSamples(trace.points);
}

void TraceCurve::drawSeries(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
    const QRectF &canvasRect, int from, int to) const
{
    const int size = int(dataSize());
    if (to < 0)
        to = size - 1;
    from = qMax(from, 0);
    to = qMin(to, size - 1);
    // Only the points that can touch what the painter's device holds (a
    // moving canvas draws a narrow band), and one beyond on each side for
    // the lines that leave it; the dots reach 2 pixels beyond their point.
    if (painter->device() && size > 0) {
        const QRectF device(0, 0, painter->device()->width(), painter->device()->height());
        const QRectF shown = painter->transform().inverted().mapRect(device);
        const double left = xMap.invTransform(shown.left() - kDotSize);
        const double right = xMap.invTransform(shown.right() + kDotSize);
        const double low = qMin(left, right), high = qMax(left, right);
        int first = from, last = to;
        for (int step = to - from + 1; step > 0; step /= 2) {
            while (first + step <= to && sample(size_t(first + step - 1)).x() < low)
                first += step;
        }
        for (int step = last - first + 1; step > 0; step /= 2) {
            while (last - step >= first && sample(size_t(last - step + 1)).x() > high)
                last -= step;
        }
        from = qMax(from, first - 1);
        to = qMin(to, last + 1);
    }
    int runFirst = from;
    for (int r = 0; r <= m_runStarts.size(); ++r) {
        const int next = r < m_runStarts.size() ? m_runStarts.at(r) : size;
        const int runLast = qMin(to, next - 1);
        if (runLast >= runFirst) {
            if (runLast > runFirst) {
                drawRun(painter, xMap, yMap, canvasRect, runFirst, runLast);
            } else {
                const QPointF point = sample(size_t(runFirst));
                painter->save();
                painter->setPen(Qt::NoPen);
                painter->setBrush(pen().color());
                const QPointF centre(xMap.transform(point.x()), yMap.transform(point.y()));
                painter->drawRect(QRectF(centre - QPointF(kDotSize / 2.0, kDotSize / 2.0), QSizeF(kDotSize, kDotSize)));
                painter->restore();
            }
        }
        runFirst = qMax(runFirst, next);
        if (runFirst > to)
            break;
    }
}

// As QwtPlotCurve draws its lines, in one polyline: Qwt splits a long one
// into pieces of 20 points, which join with a pixel more or less, and the
// pieces begin wherever the view's first point happens to be, so a picture
// moved sideways would not match a whole redraw of the same points.
void TraceCurve::drawRun(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &canvasRect,
    int first, int last) const
{
    const bool align = QwtPainter::roundingAlignment(painter);
    QPolygonF line;
    line.reserve(last - first + 1);
    for (int i = first; i <= last; ++i) {
        const QPointF point = sample(size_t(i));
        double x = xMap.transform(point.x());
        double y = yMap.transform(point.y());
        if (align) {
            x = qRound(x);
            y = qRound(y);
        }
        line += QPointF(x, y);
    }
    const qreal width = qMax(qreal(1), pen().widthF());
    line = QwtClipper::clipPolygonF(canvasRect.adjusted(-width, -width, width, width), line, false);
    painter->save();
    painter->setPen(pen());
    painter->setBrush(Qt::NoBrush);
    painter->drawPolyline(line);
    painter->restore();
}

} // namespace dvs
