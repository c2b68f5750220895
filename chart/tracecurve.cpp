#include "chart/tracecurve.h"

#include <QPainter>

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
    int runFirst = from;
    for (int r = 0; r <= m_runStarts.size(); ++r) {
        const int next = r < m_runStarts.size() ? m_runStarts.at(r) : size;
        const int runLast = qMin(to, next - 1);
        if (runLast >= runFirst) {
            if (runLast > runFirst) {
                QwtPlotCurve::drawSeries(painter, xMap, yMap, canvasRect, runFirst, runLast);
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

} // namespace dvs
