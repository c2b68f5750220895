#include "chart/scrollcanvas.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>

#include <qwt_painter.h>
#include <qwt_plot.h>
#include <qwt_scale_map.h>

#include "chart/topmarker.h"

namespace dvs {

namespace {

void canvasMaps(const QwtPlot *plot, QwtScaleMap maps[QwtPlot::axisCnt])
{
    for (int axis = 0; axis < QwtPlot::axisCnt; ++axis)
        maps[axis] = plot->canvasMap(axis);
}

} // namespace

ScrollCanvas::ScrollCanvas(QwtPlot *plot)
    : QwtPlotCanvas(plot)
{
    // The picture is kept between paints: the backing store is the picture.
    setPaintAttribute(QwtPlotCanvas::BackingStore, true);
}

bool ScrollCanvas::scrollLeft(int dx, int fromX)
{
    // The backing store is the canvas's own, kept until the next replot or
    // resize; shifting it and drawing into it is what a paint would show.
    auto *picture = const_cast<QPixmap *>(backingStore());
    const QRect area = contentsRect();
    if (!picture || picture->isNull() || picture->size() != size() || picture->devicePixelRatio() != 1.0 || dx <= 0 ||
        fromX > area.right() || dx >= area.width())
        return false;
    picture->scroll(-dx, 0, area);
    const QRect strip = QRect(QPoint(fromX, area.top()), area.bottomRight()) & area;

    // The new columns are drawn into a band reaching further left, then
    // copied: Qt's lines start a pixel or two differently next to a clip
    // edge or a device edge, and here that edge lies outside what is kept.
    const int margin = 16;
    const QRect band(QPoint(qMax(0, strip.left() - margin), 0), QPoint(width() - 1, height() - 1));
    QPixmap scratch(band.size());
    // The background as a whole paint fills it.
    QwtPainter::fillPixmap(this, scratch, band.topLeft());
    QPainter painter(&scratch);
    painter.translate(-band.topLeft());
    // The items as QwtPlot::drawItems draws them, over the whole canvas
    // rectangle, so that each is cut and dashed as in a whole paint.
    const QwtPlot *owner = plot();
    QwtScaleMap maps[QwtPlot::axisCnt];
    canvasMaps(owner, maps);
    for (const QwtPlotItem *item : owner->itemList()) {
        if (!item->isVisible())
            continue;
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, item->testRenderHint(QwtPlotItem::RenderAntialiased));
        item->draw(&painter, maps[item->xAxis()], maps[item->yAxis()], area);
        painter.restore();
    }
    painter.end();
    QPainter copy(picture);
    copy.drawPixmap(strip.topLeft(), scratch, strip.translated(-band.topLeft()));
    copy.end();
    update(area);
    return true;
}

void ScrollCanvas::paintEvent(QPaintEvent *event)
{
    QwtPlotCanvas::paintEvent(event);
    const QwtPlot *owner = plot();
    if (!owner)
        return;
    QPainter painter(this);
    painter.setClipRegion(event->region() & contentsRect());
    QwtScaleMap maps[QwtPlot::axisCnt];
    bool mapped = false;
    for (const QwtPlotItem *item : owner->itemList(QwtPlotItem::Rtti_PlotMarker)) {
        const auto *marker = dynamic_cast<const TopMarker *>(item);
        if (!marker || !marker->isVisible())
            continue;
        if (!mapped) {
            canvasMaps(owner, maps);
            mapped = true;
        }
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, marker->testRenderHint(QwtPlotItem::RenderAntialiased));
        marker->drawOnTop(&painter, maps[marker->xAxis()], maps[marker->yAxis()], contentsRect());
        painter.restore();
    }
}

} // namespace dvs

#include "moc_scrollcanvas.cpp"
