// A curve of the trend chart drawn in runs: a line through the points of
// each run, nothing across the gaps between runs, and a run of a single
// point (one frame, alone in its column) as a dot.
#pragma once

#include <qwt_plot_curve.h>

#include "chart/trendhistory.h"

namespace dvs {

class TraceCurve : public QwtPlotCurve
{
public:
    explicit TraceCurve(const QString &title);

    void setTrace(const Trace &trace);
    const QVector<int> &runStarts() const { return m_runStarts; }

protected:
    void drawSeries(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &canvasRect,
        int from, int to) const override;

private:
    void drawRun(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &canvasRect,
        int first, int last) const;

    QVector<int> m_runStarts;
};

} // namespace dvs
