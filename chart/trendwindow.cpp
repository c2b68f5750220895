#include "chart/trendwindow.h"

#include "alarms/alarmengine.h"
#include "chart/alarmoverlay.h"
#include "chart/droppedfiles.h"

#include <algorithm>
#include <limits>

#include <QComboBox>
#include <QCoreApplication>
#include <QBuffer>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>
#include <QtMath>

#include <qwt_date_scale_draw.h>
#include <qwt_date_scale_engine.h>
#include <qwt_legend.h>
#include <qwt_legend_label.h>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_layout.h>
#include <qwt_plot_zoomer.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_widget.h>

#include "chart/plotgroups.h"
#include "chart/pngfile.h"
#include "chart/scrollcanvas.h"
#include "chart/tracecurve.h"
#include "chart/trendplot.h"
#include "device/readingtable.h"
#include "uikit/messagetext.h"

namespace dvs {

namespace {

using dvs::StatusField;

const char *const kSpanNames[TrendWindow::kSpanCount] = {
    QT_TRANSLATE_NOOP("dvs::TrendWindow", "1 分钟"),
    QT_TRANSLATE_NOOP("dvs::TrendWindow", "10 分钟"),
    QT_TRANSLATE_NOOP("dvs::TrendWindow", "1 小时"),
    QT_TRANSLATE_NOOP("dvs::TrendWindow", "8 小时"),
};

// Room for the widest value labels of the left axis, the same in every plot,
// so that the four canvases line up under one time axis.
const int kLeftAxisExtent = 64;
const int kLegendWidth = 200;

qint64 floorTo(qint64 t, qint64 step)
{
    const qint64 q = t / step;
    return (t % step < 0 ? q - 1 : q) * step;
}

} // namespace

TrendWindow::TrendWindow(const TrendHistory *history, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_history(history)
{
    setObjectName(QStringLiteral("trendWindow"));
    setWindowTitle(tr("趋势图"));
    resize(1000, 760);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(buildToolbar());
    m_plotArea = new QWidget(this);
    m_plotArea->setObjectName(QStringLiteral("plotArea"));
    // Plots in the first column, their legends beside them in the second:
    // the canvases line up under the one time axis.
    auto *plots = new QGridLayout(m_plotArea);
    plots->setContentsMargins(0, 0, 0, 0);
    plots->setSpacing(2);
    plots->setColumnStretch(0, 1);
    for (int i = 0; i < kPlotCount; ++i)
        buildPlot(i, m_plotArea);
    fitLegends();
    layout->addWidget(m_plotArea, 1);

    // Each tick is set for the next pixel column (see scheduleTick).
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &TrendWindow::sltTick);
    if (parent)
        parent->installEventFilter(this);
    setAcceptDrops(true);
}

QWidget *TrendWindow::buildToolbar()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(tr("时间跨度："), bar));
    m_spanBox = new QComboBox(bar);
    m_spanBox->setObjectName(QStringLiteral("spanBox"));
    for (const char *name : kSpanNames)
        m_spanBox->addItem(tr(name));
    m_spanBox->setCurrentIndex(m_span);
    connect(m_spanBox, QOverload<int>::of(&QComboBox::activated), this, &TrendWindow::setSpan);
    row->addWidget(m_spanBox);

    m_pauseButton = new QPushButton(tr("暂停"), bar);
    m_pauseButton->setObjectName(QStringLiteral("pauseButton"));
    m_pauseButton->setCheckable(true);
    connect(m_pauseButton, &QPushButton::toggled, this, &TrendWindow::setPaused);
    row->addWidget(m_pauseButton);

    auto *reset = new QPushButton(tr("复位缩放"), bar);
    reset->setObjectName(QStringLiteral("resetZoomButton"));
    connect(reset, &QPushButton::clicked, this, &TrendWindow::resetZoom);
    row->addWidget(reset);

    auto *save = new QPushButton(tr("保存图片"), bar);
    save->setObjectName(QStringLiteral("saveImageButton"));
    connect(save, &QPushButton::clicked, this, &TrendWindow::sltSaveImageAs);
    row->addWidget(save);

    auto *review = new QPushButton(tr("打开记录…"), bar);
    review->setObjectName(QStringLiteral("openRecordingButton"));
    connect(review, &QPushButton::clicked, this, &TrendWindow::sltOpenRecordings);
    row->addWidget(review);
    row->addStretch(1);
    return bar;
}

void TrendWindow::buildPlot(int index, QWidget *host)
{
    QwtPlot *plot = buildTrendPlot(
        index, host, palette(), kLeftAxisExtent, m_utcOffsetSeconds,
        [this, index](QwtPlot *owner) {
            auto *canvas = new ScrollCanvas(owner);
            m_canvases[size_t(index)] = canvas;
            return canvas;
        },
        &m_curves);
    QwtLegend *legend = buildTrendLegend(plot, index, host, kLegendWidth, m_curves, [this] { redraw(); });
    // Two columns: six entries in three rows, beside a plot however short
    // (in one column the sixth hid behind a scroll bar).
    legend->setMaxColumns(2);

    auto *zoomer = new QwtPlotZoomer(plot->canvas());
    zoomer->setRubberBandPen(QPen(palette().color(QPalette::Highlight)));
    zoomer->setTrackerMode(QwtPicker::AlwaysOff);
    connect(zoomer, &QwtPlotZoomer::zoomed, this, [this, zoomer](const QRectF &rect) { sltZoomed(zoomer, rect); });

    m_plots[size_t(index)] = plot;
    m_zoomers[size_t(index)] = zoomer;
    // Room for four plots on a laptop's screen.
    plot->setMinimumSize(300, 110);
    auto *cells = static_cast<QGridLayout *>(host->layout());
    cells->addWidget(plot, index, 0);
    cells->addWidget(legend, index, 1);
}

// A legend in one column beside a plot tall enough for its entries, else in
// two (as wide as the widest entry of all makes two): beside the shortest
// plot three rows fit, where six in one column hid the last behind a scroll
// bar. One column leaves the canvases their width, and so their pixel
// columns their time (at 1 min a column is a picture). All legends are
// equally wide, so that the canvases keep one right edge; the window's
// smallest width has room for two columns.
void TrendWindow::fitLegends()
{
    const QList<QwtLegend *> legends = m_plotArea->findChildren<QwtLegend *>();
    int widest = 0;
    for (QwtLegend *legend : legends) {
        for (QwtLegendLabel *label : legend->findChildren<QwtLegendLabel *>()) {
            label->setMargin(2); // six entries in one column beside a plot of the opening size
            widest = qMax(widest, label->sizeHint().width());
        }
    }
    QwtLegend *first = legends.value(0);
    if (!first)
        return;
    const QMargins margins = first->contentsWidget()->layout()->contentsMargins();
    const int chrome = margins.left() + margins.right() + 2 * first->frameWidth();
    m_legendWidths[0] = qMax(kLegendWidth, widest + chrome);
    m_legendWidths[1] = qMax(kLegendWidth, 2 * widest + first->contentsWidget()->layout()->spacing() + chrome);
    for (QwtLegend *legend : legends) {
        legend->setMinimumHeight(legend->heightForWidth(m_legendWidths[1]));
        legend->setFixedWidth(m_legendWidths[0]);
    }
    m_plotArea->setMinimumWidth(m_plotArea->minimumSizeHint().width() + m_legendWidths[1] - m_legendWidths[0]);
    m_plotArea->installEventFilter(this);
}

void TrendWindow::chooseLegendColumns()
{
    const QList<QwtLegend *> legends = m_plotArea->findChildren<QwtLegend *>();
    bool oneFits = true;
    for (QwtLegend *legend : legends)
        oneFits = oneFits && legend->heightForWidth(m_legendWidths[0]) <= legend->height();
    const int width = m_legendWidths[oneFits ? 0 : 1];
    for (QwtLegend *legend : legends) {
        if (legend->width() != width)
            legend->setFixedWidth(width);
    }
}

TrendWindow::~TrendWindow() = default;

void TrendWindow::setAlarms(const AlarmEngine *engine, const AlarmSpans *spans)
{
    std::array<QwtPlotCurve *, kStatusFieldCount> curves {};
    std::copy(m_curves.begin(), m_curves.end(), curves.begin());
    m_alarmOverlay = std::make_unique<AlarmOverlay>(curves);
    m_alarmOverlay->setSpans(spans);
    m_alarmOverlay->setLimits(engine->limits());
    connect(engine, &AlarmEngine::transition, this, [this, engine](const AlarmTransition &t) {
        if (t.event != AlarmEvent::LimitsChanged)
            return;
        m_alarmOverlay->setLimits(engine->limits());
        if (isVisible())
            redraw();
    });
    if (isVisible())
        redraw();
}

QwtPlotCurve *TrendWindow::curve(dvs::StatusField field) const { return m_curves[size_t(field)]; }

void TrendWindow::showAndRaise()
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void TrendWindow::setSpan(int index)
{
    if (index < 0 || index >= kSpanCount)
        return;
    m_span = index;
    m_spanBox->setCurrentIndex(index);
    resetZoom(); // redraws at the new span
    updateTimer();
}

void TrendWindow::setPaused(bool paused)
{
    m_paused = paused;
    m_pauseButton->setChecked(paused);
    m_pauseButton->setText(paused ? tr("继续") : tr("暂停"));
    if (!paused)
        redraw();
}

void TrendWindow::resetZoom()
{
    m_zoomed = false;
    for (size_t i = 0; i < m_plots.size(); ++i) {
        m_zoomers[i]->zoom(0);
        m_plots[i]->setAxisAutoScale(QwtPlot::yLeft);
    }
    // Paused, the view keeps its end and takes the span back from there.
    viewSpanEndingAt(m_paused && m_viewTo != 0 ? m_viewTo : QDateTime::currentMSecsSinceEpoch());
    redraw();
}

// A rectangle drawn on one plot: its time interval for all four, its value
// range for that plot alone. Zoomed out to the start: the live view again.
void TrendWindow::sltZoomed(QwtPlotZoomer *zoomer, const QRectF &rect)
{
    if (zoomer->zoomRectIndex() == 0) {
        if (m_zoomed)
            resetZoom();
        return;
    }
    m_zoomed = true;
    m_viewFrom = qint64(rect.left());
    m_viewTo = qint64(rect.right());
    for (size_t i = 0; i < m_plots.size(); ++i) {
        if (m_zoomers[i] != zoomer)
            m_plots[i]->setAxisAutoScale(QwtPlot::yLeft);
    }
    redraw();
}

void TrendWindow::sltTick()
{
    if (m_paused || m_zoomed || isMinimized() || !isVisible())
        return;
    const qint64 cpuBefore = threadCpuNs();
    if (advance())
        m_pacing.redrawTook(threadCpuNs() - cpuBefore);
    scheduleTick();
}

// The next tick comes when the next pixel column is complete, and no sooner
// than the pacing allows after this one.
void TrendWindow::scheduleTick()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 column = columnMs();
    m_pacing.setColumnMs(column);
    // At least a millisecond into the column after the one the last tick
    // showed, so that the column before is whole. The view ends at the last
    // whole column whenever the tick comes, so the pacing's interval is not
    // rounded up to whole columns (at 1 min, 70 ms would be two columns:
    // 7.5 pictures a second instead of 14).
    const qint64 next = std::max(m_lastTick + m_pacing.intervalMs(), floorTo(m_lastTick, column) + column + 1);
    m_timer.start(int(std::max<qint64>(1, next - now)));
}

bool TrendWindow::advance()
{
    m_lastTick = QDateTime::currentMSecsSinceEpoch();
    const qint64 before = m_viewTo;
    viewSpanEndingAt(m_lastTick);
    if (m_shown.live && m_viewTo == before && m_shown.columnMs == columnMs() && m_shown.columns == liveColumns())
        return false;
    if (!moveOn())
        redraw();
    return true;
}

void TrendWindow::viewSpanEndingAt(qint64 endMs)
{
    const qint64 column = columnMs();
    m_viewTo = floorTo(endMs, column);
    m_viewFrom = m_viewTo - liveColumns() * column;
}

int TrendWindow::canvasWidth() const { return qMax(100, m_plots[0]->canvas()->width()); }

// The pixels of the time axis, from the left end of the scale to the right.
int TrendWindow::liveColumns() const { return qMax(100, qRound(m_plots.back()->canvasMap(QwtPlot::xBottom).pDist())); }

qint64 TrendWindow::columnMs() const { return std::max<qint64>(1, qRound64(double(kSpansMs[m_span]) / liveColumns())); }

void TrendWindow::prepare(int columns)
{
    followUtcOffset(QDateTime::fromMSecsSinceEpoch(m_viewTo).offsetFromUtc());
    // A live view takes two columns left of its edge too: the line into
    // the view shows, as it does once those columns have moved out.
    if (m_zoomed)
        m_history->envelope(m_viewFrom, m_viewTo, columns, &m_series);
    else
        m_history->envelope(m_viewFrom - 2 * columnMs(), m_viewTo, columns + 2, &m_series);
    for (size_t i = 0; i < m_curves.size(); ++i)
        m_curves[i]->setTrace(m_series[i]);
    if (m_alarmOverlay)
        m_alarmOverlay->update(m_viewFrom, m_viewTo);
    // A live view's columns sit a quarter of a pixel right of the pixel
    // edges: a point in the middle of a column rounds to the same pixel
    // however far the view has moved.
    m_drawnColumns = columns;
    m_drawnColumnMs = columnMs();
    const double shift = m_zoomed ? 0.0 : double(columnMs()) / 4;
    if (!m_zoomed)
        holdValueScales();
    // One division of the time shared by the four plots: dividing a date
    // scale is a good part of what a move costs, and each plot would come to
    // the same one.
    QwtPlot *lowest = m_plots.back();
    const QwtScaleDiv time = lowest->axisScaleEngine(QwtPlot::xBottom)
                                 ->divideScale(double(m_viewFrom) - shift, double(m_viewTo) - shift,
                                     lowest->axisMaxMajor(QwtPlot::xBottom), lowest->axisMaxMinor(QwtPlot::xBottom));
    for (QwtPlot *plot : m_plots)
        plot->setAxisScaleDiv(QwtPlot::xBottom, time);
}

// A live plot keeps its value scale while the readings it shows stay
// inside it and fill at least half of it, and takes a new one by autoscaling
// otherwise. Autoscaling at every move would draw the plot whole each time a
// noisy extreme left the view; a scope keeps its scale too.
void TrendWindow::holdValueScales()
{
    for (size_t p = 0; p < m_plots.size(); ++p) {
        QwtPlot *plot = m_plots[p];
        double low = std::numeric_limits<double>::max(), high = std::numeric_limits<double>::lowest();
        for (StatusField field : kPlotGroups[p].fields) {
            const TraceCurve *curve = m_curves[size_t(field)];
            if (!curve->isVisible())
                continue;
            for (const QPointF &point : m_series[size_t(field)].points) {
                low = std::min(low, point.y());
                high = std::max(high, point.y());
            }
        }
        const QwtScaleDiv held = plot->axisScaleDiv(QwtPlot::yLeft);
        const bool fits = m_shown.live && low <= high && low >= held.lowerBound() && high <= held.upperBound() &&
            high - low >= held.range() / 2;
        if (fits)
            plot->setAxisScaleDiv(QwtPlot::yLeft, held);
        else
            plot->setAxisAutoScale(QwtPlot::yLeft);
    }
}

void TrendWindow::redraw()
{
    if (m_viewTo == 0)
        viewSpanEndingAt(QDateTime::currentMSecsSinceEpoch());
    ++m_redraws;
    ++m_wholeRedraws;
    m_plotsDrawnWhole += kPlotCount;
    // A column per pixel: the finest the screen shows.
    prepare(m_zoomed ? canvasWidth() : liveColumns());
    for (size_t i = 0; i < m_plots.size(); ++i) {
        m_plots[i]->replot();
        if (!m_zoomed)
            m_zoomers[i]->setZoomBase(false);
    }
    alignCanvases();
    rememberPicture();
}

void TrendWindow::rememberPicture()
{
    m_shown.live = !m_zoomed;
    m_shown.viewTo = m_viewTo;
    // As drawn: a layout that settles after the replot changes them for
    // the next picture, not this one.
    m_shown.columns = m_drawnColumns;
    m_shown.columnMs = m_drawnColumnMs;
    m_shown.lastTime = m_history->lastTime();
    m_shown.gaps = m_history->gapCount();
    m_shown.utcOffset = m_utcOffsetSeconds;
    for (size_t i = 0; i < m_plots.size(); ++i) {
        m_shown.values[i] = m_plots[i]->axisScaleDiv(QwtPlot::yLeft);
        const QList<double> ticks = m_plots[i]->axisScaleDiv(QwtPlot::xBottom).ticks(QwtScaleDiv::MajorTick);
        m_shown.timeStep[i] = ticks.size() > 1 ? ticks.at(1) - ticks.at(0) : 0;
        m_shown.canvas[i] = m_plots[i]->canvas()->geometry();
    }
}

// The live view moved on by whole columns and nothing else changed: each
// canvas shifts its picture and draws what is new. What can have changed
// since the last picture: the columns from the last one shown on (a column
// fills until the view has passed it), the newest frame's column then (a
// frame after a short silence joins it with a line), and the column before
// each (the line into it, a lone frame's dot).
bool TrendWindow::moveOn()
{
    const qint64 column = columnMs();
    const int columns = liveColumns();
    if (!m_shown.live || m_zoomed || m_shown.columnMs != column || m_shown.columns != columns ||
        m_history->gapCount() != m_shown.gaps || m_history->lastTime() < m_shown.lastTime)
        return false;
    const qint64 moved = (m_viewTo - m_shown.viewTo) / column;
    const qint64 changedFrom =
        std::min(m_shown.viewTo - column, floorTo(std::max(m_shown.lastTime, m_viewFrom), column)) - column;
    if (moved <= 0 || changedFrom < m_viewFrom || (m_viewTo - changedFrom) / column > columns / 2)
        return false;
    prepare(columns);
    if (m_utcOffsetSeconds != m_shown.utcOffset)
        return false;
    ++m_redraws;
    bool anyWhole = false;
    for (size_t i = 0; i < m_plots.size(); ++i) {
        QwtPlot *plot = m_plots[i];
        plot->updateAxes();
        // The axes may want another width for their labels.
        QCoreApplication::sendPostedEvents(plot, QEvent::LayoutRequest);
        const QList<double> ticks = plot->axisScaleDiv(QwtPlot::xBottom).ticks(QwtScaleDiv::MajorTick);
        const double step = ticks.size() > 1 ? ticks.at(1) - ticks.at(0) : 0;
        const QwtScaleMap time = plot->canvasMap(QwtPlot::xBottom);
        // A plot whose values' scale changed, or whose time axis is not as
        // wide as the lowest one's (a value axis's title wrapped), is drawn
        // whole; the others move.
        const bool same = plot->axisScaleDiv(QwtPlot::yLeft) == m_shown.values[i] && step == m_shown.timeStep[i] &&
            plot->canvas()->geometry() == m_shown.canvas[i] && qRound(time.pDist()) == columns;
        // Two pixels more for the half of a lone frame's dot left of its column.
        const int fromX = qFloor(time.transform(double(changedFrom))) - 2;
        if (!same || !m_canvases[i]->scrollLeft(int(moved), fromX)) {
            ++m_plotsDrawnWhole;
            anyWhole = true;
            plot->replot();
        }
        m_zoomers[i]->setZoomBase(false);
    }
    // The moved canvases and the time axis's labels shown in one pass over
    // the window (one copy to the screen, not one a canvas).
    QCoreApplication::sendPostedEvents(window(), QEvent::UpdateRequest);
    if (anyWhole)
        alignCanvases();
    rememberPicture();
    return true;
}

// The time axes at the local offset from UTC of the view's end (which moves
// with daylight saving time).
void TrendWindow::followUtcOffset(int seconds)
{
    if (seconds == m_utcOffsetSeconds)
        return;
    m_utcOffsetSeconds = seconds;
    for (QwtPlot *plot : m_plots) {
        static_cast<QwtDateScaleDraw *>(plot->axisScaleDraw(QwtPlot::xBottom))->setUtcOffset(seconds);
        static_cast<QwtDateScaleEngine *>(plot->axisScaleEngine(QwtPlot::xBottom))->setUtcOffset(seconds);
    }
}

// The four canvases begin and end at one x. Left: every value axis as wide
// as the widest one needs, its labels (a zoomed plot's grow) and its title
// together: a title wraps into two lines on a plot too short for it in one
// (the lowest, which gives room to the time axis, at the window's opening
// size), and the others' labels then take the room of that second line.
// Right: the room the lowest plot keeps for its time labels, kept by the
// plots above as well.
void TrendWindow::alignCanvases() { alignTrendCanvases(m_plots, kLeftAxisExtent, &m_leftExtents); }

// A picture can change no faster than a pixel column of the span fills:
// 10 min over 800 pixels is 0.75 s a column, so no more often than that.
void TrendWindow::updateTimer()
{
    m_pacing.setColumnMs(columnMs());
    if (isVisible() && !isMinimized())
        scheduleTick();
}

void TrendWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateTimer();
    if (!m_paused && !m_zoomed)
        sltTick();
}

void TrendWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}

void TrendWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    if (isMinimized())
        m_timer.stop();
    else
        updateTimer();
}

// The panel closing closes the chart with it.
bool TrendWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The plots' heights are set by now: the layout goes first.
    if (watched == m_plotArea && event->type() == QEvent::Resize)
        chooseLegendColumns();
    if (watched == parent() && event->type() == QEvent::Close)
        close();
    return QWidget::eventFilter(watched, event);
}

bool TrendWindow::saveImage(const QString &path, QString *error) { return saveWidgetPng(m_plotArea, path, error); }

void TrendWindow::saveImageAs(const QString &path)
{
    QString reason;
    if (saveImage(path, &reason))
        return;
    auto *box = new QMessageBox(QMessageBox::Warning, tr("警告"), QString(), QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("saveImageFailure"));
    setMessage(box, tr("图片无法保存：%1").arg(QDir::toNativeSeparators(path)), reason);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void TrendWindow::sltSaveImageAs()
{
    const QString name = QStringLiteral("dvs-trend-%1.png")
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    const QString path = QFileDialog::getSaveFileName(this, tr("保存图片"), name, tr("PNG 图片 (*.png)"));
    if (!path.isEmpty())
        saveImageAs(path);
}

void TrendWindow::sltOpenRecordings()
{
    const QStringList paths =
        QFileDialog::getOpenFileNames(this, tr("打开记录"), QString(), tr("记录 (*.csv *.cap);;所有文件 (*)"));
    if (!paths.isEmpty())
        emit recordingsRequested(paths);
}

void TrendWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TrendWindow::dropEvent(QDropEvent *event)
{
    const QStringList paths = droppedLocalFiles(event->mimeData());
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    emit recordingsRequested(paths);
}

} // namespace dvs

#include "moc_trendwindow.cpp"
