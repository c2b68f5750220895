#include "chart/trendplot.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLayout>
#include <QtMath>

#include <qwt_date_scale_draw.h>
#include <qwt_date_scale_engine.h>
#include <qwt_legend.h>
#include <qwt_legend_label.h>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_layout.h>
#include <qwt_scale_widget.h>

#include "chart/tracecurve.h"
#include "device/readingtable.h"

namespace dvs {

QwtPlot *buildTrendPlot(int index, QWidget *host, const QPalette &palette, int leftAxisExtent, int utcOffsetSeconds,
    const std::function<QwtPlotCanvas *(QwtPlot *)> &makeCanvas, TraceCurves *curves)
{
    const PlotGroup &group = kPlotGroups[index];
    auto *plot = new QwtPlot(host);
    plot->setObjectName(QStringLiteral("plot%1").arg(index));
    plot->setAutoReplot(false);
    const ReadingInfo &first = readingInfo(*group.fields.begin());
    plot->setAxisTitle(QwtPlot::yLeft,
        QCoreApplication::translate("dvs::TrendWindow", group.title) + QStringLiteral(" (") + readingUnit(first) + ')');
    plot->axisScaleDraw(QwtPlot::yLeft)->setMinimumExtent(leftAxisExtent);
    // The canvas reaches exactly to the ends of the scales, in every plot
    // alike: time maps onto the same pixels in all four.
    plot->plotLayout()->setAlignCanvasToScales(true);

    // Wall-clock time on every plot's bottom axis; only the lowest shows it.
    // Local time at a fixed offset from UTC, which the window keeps up to
    // date: in local time each of the axes' thousands of conversions a
    // redraw asks the C library, which looks at /etc/localtime every time.
    auto *timeDraw = new QwtDateScaleDraw(Qt::OffsetFromUTC);
    timeDraw->setUtcOffset(utcOffsetSeconds);
    // Times of day only, in the same form in every language.
    timeDraw->setDateFormat(QwtDate::Millisecond, QStringLiteral("hh:mm:ss.zzz"));
    timeDraw->setDateFormat(QwtDate::Second, QStringLiteral("hh:mm:ss"));
    timeDraw->setDateFormat(QwtDate::Minute, QStringLiteral("hh:mm"));
    timeDraw->setDateFormat(QwtDate::Hour, QStringLiteral("hh:mm"));
    timeDraw->setDateFormat(QwtDate::Day, QStringLiteral("MM-dd hh:mm"));
    plot->setAxisScaleDraw(QwtPlot::xBottom, timeDraw);
    auto *timeEngine = new QwtDateScaleEngine(Qt::OffsetFromUTC);
    timeEngine->setUtcOffset(utcOffsetSeconds);
    plot->setAxisScaleEngine(QwtPlot::xBottom, timeEngine);
    plot->enableAxis(QwtPlot::xBottom, index == kPlotGroupCount - 1);
    // A fixed room right of the canvas for half of the widest time label,
    // whatever label sits at the right end (the plots above keep the same).
    plot->axisWidget(QwtPlot::xBottom)
        ->setMinBorderDist(0,
            QFontMetrics(plot->axisWidget(QwtPlot::xBottom)->font())
                    .horizontalAdvance(QStringLiteral("00:00:00.000 ")) /
                2);

    QwtPlotCanvas *canvas = makeCanvas(plot);
    plot->setCanvas(canvas);
    canvas->setFrameStyle(QFrame::Box | QFrame::Plain);
    // A replot paints at once, so that what a redraw costs is counted
    // within it (the pacing of the live redraws goes by that).
    canvas->setPaintAttribute(QwtPlotCanvas::ImmediatePaint, true);
    canvas->setPalette(QPalette(palette.color(QPalette::Base)));

    // Dotted lines at the times, solid light ones at the values: the live
    // picture moves sideways, and dots along a line across it would not
    // line up with those of a whole redraw.
    auto *grid = new QwtPlotGrid;
    grid->setMajorPen(palette.color(QPalette::Mid), 0, Qt::DotLine);
    grid->enableY(false);
    grid->attach(plot);
    auto *valueGrid = new QwtPlotGrid;
    valueGrid->setMajorPen(palette.color(QPalette::Midlight), 0, Qt::SolidLine);
    valueGrid->enableX(false);
    valueGrid->attach(plot);

    int colour = 0;
    for (StatusField field : group.fields) {
        auto *curve = new TraceCurve(readingCaption(readingInfo(field)));
        curve->setPen(curveColour(colour++), 1);
        curve->setPaintAttribute(QwtPlotCurve::ClipPolygons, true);
        curve->setRenderHint(QwtPlotItem::RenderAntialiased, false);
        curve->attach(plot);
        (*curves)[size_t(field)] = curve;
    }
    return plot;
}

QwtLegend *buildTrendLegend(
    QwtPlot *plot, int index, QWidget *host, int width, const TraceCurves &curves, const std::function<void()> &toggled)
{
    // A legend of its own beside the plot (not inside it, where its width
    // would follow its entries and shift the canvas).
    auto *legend = new QwtLegend(host);
    legend->setObjectName(QStringLiteral("legend%1").arg(index));
    legend->setDefaultItemMode(QwtLegendData::Checkable);
    legend->setFixedWidth(width);
    legend->contentsWidget()->layout()->setSpacing(0);
    QObject::connect(plot, &QwtPlot::legendDataChanged, legend, &QwtLegend::updateLegend);
    plot->updateLegend();
    for (StatusField field : kPlotGroups[index].fields) {
        if (auto *label = qobject_cast<QwtLegendLabel *>(legend->legendWidget(plot->itemToInfo(curves[size_t(field)]))))
            label->setChecked(true);
    }
    QObject::connect(legend, &QwtLegend::checked, plot, [plot, toggled](const QVariant &info, bool on, int) {
        if (QwtPlotItem *item = plot->infoToItem(info)) {
            item->setVisible(on);
            toggled();
        }
    });
    return legend;
}

void alignTrendCanvases(
    const std::array<QwtPlot *, kPlotGroupCount> &plots, int minLabelExtent, std::array<int, kPlotGroupCount> *extents)
{
    std::array<int, kPlotGroupCount> titles {};
    int width = 0;
    for (size_t i = 0; i < plots.size(); ++i) {
        // The title's part of the axis as the plot's layout sized it (the
        // layout's length for the title is not the axis widget's height).
        QCoreApplication::sendPostedEvents(plots[i], QEvent::LayoutRequest);
        QwtScaleWidget *axis = plots[i]->axisWidget(QwtPlot::yLeft);
        QwtScaleDraw *draw = plots[i]->axisScaleDraw(QwtPlot::yLeft);
        titles[i] = qMax(0, axis->width() - qCeil(draw->extent(axis->font())));
        draw->setMinimumExtent(0);
        const int labels = qMax(minLabelExtent, qCeil(draw->extent(axis->font())));
        width = qMax(width, labels + titles[i]);
    }
    bool changed = false;
    for (size_t i = 0; i < plots.size(); ++i) {
        const int extent = width - titles[i];
        changed = changed || extent != (*extents)[i];
        (*extents)[i] = extent;
        plots[i]->axisScaleDraw(QwtPlot::yLeft)->setMinimumExtent(extent);
    }
    if (changed) {
        for (QwtPlot *plot : plots)
            plot->updateLayout();
    }
    QwtPlot *lowest = plots.back();
    const int room = lowest->contentsRect().right() - lowest->canvas()->geometry().right();
    for (size_t i = 0; i + 1 < plots.size(); ++i) {
        if (plots[i]->contentsMargins().right() != room)
            plots[i]->setContentsMargins(0, 0, room, 0);
    }
}

} // namespace dvs
