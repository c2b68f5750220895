// The review's cursors drawn over a plot's canvas: a line each, over the
// canvas's stored picture, so that a cursor moves without the plot's curves
// being drawn again (a replot of the four plots per mouse move would not keep
// up with a drag over an hour at line rate).
#pragma once

#include <QColor>
#include <QString>
#include <QVector>

#include <qwt_widget_overlay.h>

class QwtPlot;

namespace dvs {

class CursorOverlay : public QwtWidgetOverlay
{
public:
    struct Cursor {
        double time = 0; // ms since the epoch, on the plot's time axis
        QColor colour;
        Qt::PenStyle style = Qt::SolidLine;
        QString label; // drawn at the top of the line, when not empty
    };

    explicit CursorOverlay(QwtPlot *plot);

    void setCursors(const QVector<Cursor> &cursors);
    const QVector<Cursor> &cursors() const { return m_cursors; }

protected:
    void drawOverlay(QPainter *painter) const override;
    QRegion maskHint() const override;

private:
    int xOf(const Cursor &cursor) const;

    QwtPlot *m_plot;
    QVector<Cursor> m_cursors;
};

} // namespace dvs
