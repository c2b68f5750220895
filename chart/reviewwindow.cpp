/*
 * Builds a window of the four trend plots over a readout table, fills it from one or more
 * recordings read under a cancellable progress dialog, and draws each view as per-pixel envelopes
 * of the recording's rows. Every redraw sets the curves, the alarm overlay and the axes, aligns
 * the canvases, then places the two cursors, whose rows feed the readout's times and each visible
 * reading's values, difference and span statistics. Presses on a canvas, the arrow keys and a
 * stack of zoomed views move the cursors and the view; a resize of the bottom canvas queues a
 * redraw through a zero-interval single-shot timer.
 */
#include "chart/reviewwindow.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <qwt_date_scale_draw.h>
#include <qwt_date_scale_engine.h>
#include <qwt_legend.h>
#include <qwt_legend_label.h>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_layout.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_widget.h>

#include <QtMath>

#include <algorithm>
#include <cmath>

#include "alarms/alarmjournal.h"
#include "alarms/alarmspans.h"
#include "chart/alarmoverlay.h"
#include "chart/cursoroverlay.h"
#include "chart/droppedfiles.h"
#include "chart/pngfile.h"
#include "chart/recordingenvelope.h"
#include "chart/tracecurve.h"
#include "chart/trendplot.h"
#include "device/readingtable.h"
#include "record/recordingreader.h"
#include "uikit/messagetext.h"

namespace dvs {

namespace {

// As far as a press may be from a cursor's line and still take it.
const int kCursorGrabPixels = 6;
// The same width is given to each plot when built and to the alignment of the canvases.
const int kReviewLeftAxisExtent = 64;
const int kReviewLegendWidth = 200;
// Indexed by cursor: A is drawn black and solid, B purple and dashed (the style is chosen in
// placeCursors).
const QColor kCursorColours[ReviewWindow::kCursorCount] = {QColor(0x00, 0x00, 0x00), QColor(0x80, 0x00, 0x80)};
const char *const kCursorNames[ReviewWindow::kCursorCount] = {"A", "B"};

// The row's time in the UTC offset recorded with that row, not the machine's, to the millisecond.
QString timeText(const Recording &recording, int row)
{
    return QDateTime::fromMSecsSinceEpoch(recording.times.at(row), Qt::OffsetFromUTC, recording.utcOffsets.at(row))
        .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

QString valueText(double value, int decimals) { return QString::number(value, 'f', decimals); }

} // namespace

ReviewWindow::ReviewWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("reviewWindow"));
    setWindowTitle(tr("记录回看"));
    // A window built directly only hides when closed; open() turns deletion on for the windows it
    // makes.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    resize(1200, 1000);

    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    // Each button is made, named, wired to a slot of this window and added to the bar in call
    // order; only the back button is kept, to follow the zoom stack.
    const auto button = [&](const QString &text, const char *name, auto slot) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setFocusPolicy(Qt::NoFocus); // the arrows stay with the cursors
        connect(b, &QPushButton::clicked, this, slot);
        bar->addWidget(b);
        return b;
    };
    button(tr("打开记录…"), "openRecordingButton", &ReviewWindow::askToOpen);
    button(tr("缩放到光标之间"), "zoomToCursorsButton", &ReviewWindow::zoomToCursors);
    m_backButton = button(tr("返回"), "zoomBackButton", &ReviewWindow::zoomBack);
    m_backButton->setEnabled(false);
    button(tr("保存光标间的记录…"), "saveSpanButton", &ReviewWindow::askToSaveSpan);
    button(tr("保存图片"), "saveImageButton", &ReviewWindow::askToSaveImage);
    bar->addStretch(1);
    layout->addLayout(bar);

    m_plotArea = new QWidget(this);
    m_plotArea->setObjectName(QStringLiteral("plotArea"));
    auto *plots = new QGridLayout(m_plotArea);
    plots->setContentsMargins(0, 0, 0, 0);
    plots->setSpacing(2);
    plots->setColumnStretch(0, 1);
    for (int i = 0; i < kPlotGroupCount; ++i) {
        buildPlot(i, m_plotArea);
        plots->setRowStretch(i, 1);
    }

    auto *readout = new QWidget(this);
    auto *readoutLayout = new QVBoxLayout(readout);
    readoutLayout->setContentsMargins(0, 0, 0, 0);
    m_timeReadout = new QLabel(readout);
    m_timeReadout->setObjectName(QStringLiteral("cursorTimes"));
    m_timeReadout->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Its text changes with every cursor move: a size that followed it would
    // lay the window out again, and with it the plots.
    m_timeReadout->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    readoutLayout->addWidget(m_timeReadout);
    // Seven columns, in the order updateReadout fills them: the reading, its values at A and B,
    // their difference, and the span's minimum, maximum and mean.
    m_table = new QTableWidget(0, 7, readout);
    m_table->setObjectName(QStringLiteral("cursorTable"));
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setHorizontalHeaderLabels(
        {tr("读数"), tr("A 处"), tr("B 处"), tr("Δ (B−A)"), tr("最小"), tr("最大"), tr("平均")});
    m_table->verticalHeader()->hide();
    // Sized to the first readout's texts once, not at every move.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    readoutLayout->addWidget(m_table);

    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_plotArea);
    split->addWidget(readout);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setSizes({620, 330});
    layout->addWidget(split, 1);
    // The plots are built first because building them fills m_curves, copied here as base-class
    // pointers for the alarm overlay.
    std::array<QwtPlotCurve *, kStatusFieldCount> curves {};
    std::copy(m_curves.begin(), m_curves.end(), curves.begin());
    m_alarmOverlay = std::make_unique<AlarmOverlay>(curves);
    m_journalFolder = AlarmJournal::defaultFolder();
    // With no recording yet this shows the hint to open or drop a file and leaves the table empty.
    updateReadout();
    // A burst of resizes keeps restarting this zero-interval timer, so a single redraw follows
    // once the pending events are handled, at the canvas's final width.
    m_resizeRedraw.setSingleShot(true);
    m_resizeRedraw.setInterval(0);
    connect(&m_resizeRedraw, &QTimer::timeout, this, &ReviewWindow::redraw);
}

ReviewWindow::~ReviewWindow() = default;

// The live chart's plot with a cursor's line for each cursor and no zoomer:
// a press on the canvas takes or places a cursor.
void ReviewWindow::buildPlot(int index, QWidget *host)
{
    // Each canvas sends its mouse and resize events to this window's eventFilter, which places and
    // drags the cursors and queues redraws after resizes.
    QwtPlot *plot = buildTrendPlot(
        index, host, palette(), kReviewLeftAxisExtent, 0,
        [this](QwtPlot *owner) {
            auto *canvas = new QwtPlotCanvas(owner);
            canvas->setCursor(Qt::SizeHorCursor);
            canvas->installEventFilter(this);
            return canvas;
        },
        &m_curves);
    // The legend is handed a redraw of the whole window, which also rebuilds the readout's rows
    // from the curves then visible.
    QwtLegend *legend = buildTrendLegend(plot, index, host, kReviewLegendWidth, m_curves, [this] { redraw(); });
    m_overlays[size_t(index)] = new CursorOverlay(plot);
    m_plots[size_t(index)] = plot;
    plot->setMinimumSize(300, 110);
    auto *cells = static_cast<QGridLayout *>(host->layout());
    cells->addWidget(plot, index, 0);
    cells->addWidget(legend, index, 1);
}

bool ReviewWindow::load(const QStringList &paths)
{
    m_lastError.clear();
    m_lastWarning.clear();
    QVector<Recording> parts;
    QStringList warnings;
    for (const QString &path : paths) {
        RecordingReader reader;
        QString failure;
        if (!reader.open(path)) {
            failure = reader.error();
        } else {
            // A thousand steps of the reader's progress; the dialog appears only when reading
            // lasts over half a second.
            QProgressDialog progress(tr("正在读取 %1…").arg(QFileInfo(path).fileName()), tr("取消"), 0, 1000, this);
            progress.setObjectName(QStringLiteral("readProgress"));
            progress.setWindowModality(Qt::WindowModal);
            progress.setMinimumDuration(500);
            RecordingReader::State state = RecordingReader::State::Reading;
            while (state == RecordingReader::State::Reading) {
                state = reader.step();
                progress.setValue(int(reader.progress() * 1000));
                // Events are handled after every step, so the dialog repaints and its cancel
                // button can be pressed; cancelling drops every file read so far and keeps what
                // was shown.
                QCoreApplication::processEvents();
                if (progress.wasCanceled()) {
                    m_lastError = tr("已取消读取");
                    return false;
                }
            }
            if (state == RecordingReader::State::Failed)
                failure = reader.error();
        }
        // One refused file refuses the whole set: nothing from the others is shown.
        if (!failure.isEmpty()) {
            m_lastError = QDir::toNativeSeparators(path) + QStringLiteral(": ") + failure;
            tell(tr("记录无法打开"), tr("记录无法打开：%1").arg(QDir::toNativeSeparators(path)), failure);
            return false;
        }
        // An incomplete file is still used; the warnings are gathered and told once, after the
        // rows are shown.
        if (!reader.warning().isEmpty())
            warnings += QFileInfo(path).fileName() + QStringLiteral(": ") + reader.warning();
        parts.append(reader.takeRecording());
    }
    if (parts.isEmpty())
        return false;
    // One after the other in time, whatever the order they were named in.
    std::sort(parts.begin(), parts.end(),
        [](const Recording &a, const Recording &b) { return a.times.constFirst() < b.times.constFirst(); });
    Recording all = std::move(parts[0]);
    for (int i = 1; i < parts.size(); ++i) {
        const Recording &next = parts.at(i);
        // Touching parts are allowed: a part may begin at the very millisecond the previous one
        // ends, but one millisecond earlier refuses the set.
        if (next.times.constFirst() < all.times.constLast()) {
            m_lastError = tr("这些记录的时间相互重叠，不能排在一条时间轴上");
            tell(tr("记录无法打开"), m_lastError, QString());
            return false;
        }
        all.reserve(all.size() + next.size());
        all.times += next.times;
        all.utcOffsets += next.utcOffsets;
        for (int f = 0; f < kStatusFieldCount; ++f)
            all.values[size_t(f)] += next.values[size_t(f)];
    }
    // The title lists the files in the order given, not in time order.
    QStringList names;
    for (const QString &path : paths)
        names += QFileInfo(path).fileName();
    setRecording(std::move(all), names.join(QStringLiteral(", ")));
    if (!warnings.isEmpty()) {
        m_lastWarning = warnings.join('\n');
        tell(tr("记录不完整"), tr("记录已打开，但不完整："), m_lastWarning);
    }
    return true;
}

void ReviewWindow::setAlarms(const AlarmLimits &limits, const AlarmSpans *spans)
{
    // Kept as a pointer, so the caller's spans must outlive their use here; without them the
    // journal's spans are used, which stay null until a recording has been read.
    m_givenSpans = spans;
    m_alarmOverlay->setLimits(limits);
    m_alarmOverlay->setSpans(spans ? spans : m_journalSpans.get());
    redraw();
}

void ReviewWindow::setJournalFolder(const QString &folder)
{
    m_journalFolder = folder;
    readJournal();
    redraw();
}

void ReviewWindow::readJournal()
{
    // Without a recording there is no period to read, and the previous spans stay.
    if (m_recording.isEmpty())
        return;
    // Fresh spans: a recording of other days shares nothing with the last.
    m_journalSpans = std::make_unique<AlarmSpans>();
    // The period is [first row, last row + 1), so the last row's time lies inside it.
    m_journalReading = readAlarmJournal(
        m_journalFolder, m_recording.times.constFirst(), m_recording.times.constLast() + 1, m_journalSpans.get());
    // A damaged journal costs its shading, never the review.
    for (const QString &problem : qAsConst(m_journalReading.problems))
        qWarning("alarm journal: %s", qPrintable(problem));
    // Spans given through setAlarms take precedence over the journal's.
    if (!m_givenSpans)
        m_alarmOverlay->setSpans(m_journalSpans.get());
}

void ReviewWindow::setRecording(Recording recording, const QString &title)
{
    m_recording = std::move(recording);
    m_recording.summarise();
    setWindowTitle(tr("记录回看 - %1").arg(title));
    // The zoom history belongs to the previous recording's times, so it is dropped even when the
    // new one is empty.
    m_zoomStack.clear();
    m_backButton->setEnabled(false);
    if (m_recording.isEmpty())
        return;
    // The axes label the whole recording in its first row's UTC offset, while the readout uses
    // each row's own.
    const int offset = m_recording.utcOffsets.constFirst();
    for (QwtPlot *plot : m_plots) {
        static_cast<QwtDateScaleDraw *>(plot->axisScaleDraw(QwtPlot::xBottom))->setUtcOffset(offset);
        static_cast<QwtDateScaleEngine *>(plot->axisScaleEngine(QwtPlot::xBottom))->setUtcOffset(offset);
    }
    // The cursors start at a quarter and three quarters of the rows: 1000 rows put A on row 250
    // and B on row 750; a single row puts both on row 0.
    m_cursorRows = {m_recording.size() / 4, m_recording.size() * 3 / 4};
    m_active = 0;
    readJournal();
    // The last row's time plus one, as the view is half-open.
    setView(m_recording.times.constFirst(), m_recording.times.constLast() + 1);
    // Done after setView, whose redraw has already filled the table with this recording's texts.
    m_table->resizeColumnsToContents();
}

ReviewWindow *ReviewWindow::open(const QStringList &paths, QWidget *parent, const QString &journalFolder)
{
    auto *window = new ReviewWindow(parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (!journalFolder.isEmpty())
        window->m_journalFolder = journalFolder;
    // Shown before loading, so the window-modal progress dialog and any message box sit over a
    // visible window.
    window->show();
    // A refused file leaves the window open and empty, its message on it,
    // to open another.
    window->load(paths);
    window->raise();
    window->activateWindow();
    return window;
}

void ReviewWindow::setView(qint64 from, qint64 to)
{
    m_viewFrom = from;
    // At least one millisecond wide, so the axis has a span and the envelope, which draws nothing
    // when `to` is not after `from`, still draws.
    m_viewTo = qMax(to, from + 1);
    redraw();
}

void ReviewWindow::redraw()
{
    if (m_recording.isEmpty())
        return;
    // A column per pixel: the finest the screen shows.
    const int columns = qMax(100, m_plots.back()->canvas()->width());
    recordingEnvelope(m_recording, m_viewFrom, m_viewTo, columns, &m_series);
    for (size_t i = 0; i < m_curves.size(); ++i)
        m_curves[i]->setTrace(m_series[i]);
    m_alarmOverlay->update(m_viewFrom, m_viewTo);
    for (QwtPlot *plot : m_plots) {
        plot->setAxisScale(QwtPlot::xBottom, double(m_viewFrom), double(m_viewTo));
        plot->setAxisAutoScale(QwtPlot::yLeft);
        plot->replot();
    }
    alignCanvases();
    // The cursors come last, over the freshly laid out scales, and they refresh the readout.
    placeCursors();
}

// The four canvases begin and end at one x, as in the live chart; laid out
// at once, for the cursors placed after.
void ReviewWindow::alignCanvases()
{
    alignTrendCanvases(m_plots, kReviewLeftAxisExtent, &m_leftExtents);
    for (QwtPlot *plot : m_plots)
        plot->updateLayout();
}

void ReviewWindow::placeCursors()
{
    QVector<CursorOverlay::Cursor> cursors;
    if (!m_recording.isEmpty()) {
        for (int c = 0; c < kCursorCount; ++c) {
            // A cursor's line stands at its row's time, so two rows sharing a time share a line.
            cursors.append({double(m_recording.times.at(m_cursorRows[size_t(c)])), kCursorColours[c],
                c == 0 ? Qt::SolidLine : Qt::DashLine, QString()});
        }
    }
    for (size_t p = 0; p < m_overlays.size(); ++p) {
        // Their names on the top plot only.
        for (int c = 0; c < cursors.size(); ++c)
            cursors[c].label = p == 0 ? QLatin1String(kCursorNames[c]) : QString();
        m_overlays[p]->setCursors(cursors);
    }
    ++m_pictures;
    updateReadout();
}

void ReviewWindow::setCursorRow(int cursor, int row)
{
    if (m_recording.isEmpty() || cursor < 0 || cursor >= kCursorCount)
        return;
    // Clamped to the rows; a move that lands on the same row, such as Left on row 0, draws nothing
    // and counts no picture.
    row = qBound(0, row, m_recording.size() - 1);
    if (row == m_cursorRows[size_t(cursor)])
        return;
    m_cursorRows[size_t(cursor)] = row;
    placeCursors();
}

void ReviewWindow::updateReadout()
{
    if (m_recording.isEmpty()) {
        m_timeReadout->setText(tr("没有打开记录：用“打开记录…”或把文件拖到这里"));
        m_table->setRowCount(0);
        return;
    }
    const int a = m_cursorRows[0], b = m_cursorRows[1];
    const int first = qMin(a, b), last = qMax(a, b);
    // Signed, negative when B lies before A; the row count includes both ends, so rows 10 and 4
    // give 7.
    const double seconds = double(m_recording.times.at(b) - m_recording.times.at(a)) / 1000.0;
    m_timeReadout->setText(tr("A：%1（第 %2 行）    B：%3（第 %4 行）    Δt = %5 s，其间 %6 行")
                               .arg(timeText(m_recording, a))
                               .arg(a + 1)
                               .arg(timeText(m_recording, b))
                               .arg(b + 1)
                               .arg(seconds, 0, 'f', 3)
                               .arg(last - first + 1));
    // Only readings whose curves are visible get a row, in the plots' top-to-bottom order.
    QVector<StatusField> shown;
    for (const PlotGroup &group : kPlotGroups) {
        for (StatusField field : group.fields) {
            if (m_curves[size_t(field)]->isVisible())
                shown.append(field);
        }
    }
    m_table->setRowCount(shown.size());
    for (int r = 0; r < shown.size(); ++r) {
        const ReadingInfo &info = readingInfo(shown.at(r));
        const QVector<float> &column = m_recording.values[size_t(shown.at(r))];
        // Every row between the cursors, not the envelope drawn.
        const SpanStats span = m_recording.stats(shown.at(r), first, last);
        const int d = info.decimals;
        // The mean gets two more decimals than the reading itself.
        const QStringList cells = {readingCaption(info) + QStringLiteral(" (") + readingUnit(info) + ')',
            valueText(double(column.at(a)), d), valueText(double(column.at(b)), d),
            valueText(double(column.at(b)) - double(column.at(a)), d), valueText(double(span.low), d),
            valueText(double(span.high), d), valueText(span.mean, d + 2)};
        // Items are made once per cell and then reused; every column but the reading's name is
        // right-aligned.
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = m_table->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                if (c > 0)
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                m_table->setItem(r, c, item);
            }
            item->setText(cells.at(c));
            item->setData(Qt::UserRole, int(shown.at(r)));
        }
    }
}

void ReviewWindow::zoomToCursors()
{
    if (m_recording.isEmpty())
        return;
    const qint64 a = m_recording.times.at(m_cursorRows[0]), b = m_recording.times.at(m_cursorRows[1]);
    // Equal times leave nothing to zoom to, whether the cursors share a row or only a time.
    if (a == b)
        return;
    // The current view is pushed first so that zoomBack returns to it.
    m_zoomStack.append({m_viewFrom, m_viewTo});
    m_backButton->setEnabled(true);
    // Plus one, so the later cursor's row stays inside the half-open view.
    setView(qMin(a, b), qMax(a, b) + 1);
}

void ReviewWindow::zoomBack()
{
    if (m_zoomStack.isEmpty())
        return;
    const QPair<qint64, qint64> view = m_zoomStack.takeLast();
    m_backButton->setEnabled(!m_zoomStack.isEmpty());
    setView(view.first, view.second);
}

bool ReviewWindow::saveSpan(const QString &path, QString *error)
{
    if (m_recording.isEmpty()) {
        *error = tr("没有打开记录");
        return false;
    }
    // Both cursors' rows are included, the lower first, whichever cursor is which.
    return saveRecordingRows(
        m_recording, qMin(m_cursorRows[0], m_cursorRows[1]), qMax(m_cursorRows[0], m_cursorRows[1]), path, error);
}

// Only the plots and their legends are pictured, not the buttons or the readout.
bool ReviewWindow::saveImage(const QString &path, QString *error) { return saveWidgetPng(m_plotArea, path, error); }

bool ReviewWindow::eventFilter(QObject *watched, QEvent *event)
{
    const auto type = event->type();
    // A column per pixel again once the canvases have their new width.
    if (type == QEvent::Resize && watched == m_plots.back()->canvas() && !m_recording.isEmpty())
        m_resizeRedraw.start();
    // Only presses, moves and releases of the mouse are handled here; every other event goes on as
    // usual.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return QWidget::eventFilter(watched, event);
    QwtPlot *plot = nullptr;
    for (QwtPlot *p : m_plots) {
        if (p->canvas() == watched)
            plot = p;
    }
    auto *mouse = static_cast<QMouseEvent *>(event);
    // Handled only on one of these canvases, with a recording, and with the left button held or
    // being released.
    if (!plot || m_recording.isEmpty() || !(mouse->buttons() & Qt::LeftButton || type == QEvent::MouseButtonRelease))
        return QWidget::eventFilter(watched, event);
    const QwtScaleMap map = plot->canvasMap(QwtPlot::xBottom);
    // The pointer's x is turned back into time through the plot's scale, then into the nearest
    // row.
    const int row = m_recording.nearest(qint64(std::llround(map.invTransform(mouse->pos().x()))));
    if (type == QEvent::MouseButtonPress) {
        // The cursor whose line is nearest, when near enough; otherwise the
        // active one comes to the press.
        m_dragged = m_active;
        // Starting just past the grab distance, a line closer than 7 pixels is taken, the nearer
        // when both are, the first on a tie. With lines at 100 and 300, a press at 104 takes A and
        // leaves it where it is; one at 200 takes neither, so the active cursor jumps to that row.
        double nearest = kCursorGrabPixels + 1;
        for (int c = 0; c < kCursorCount; ++c) {
            const double x = map.transform(double(m_recording.times.at(m_cursorRows[size_t(c)])));
            if (std::abs(x - mouse->pos().x()) < nearest) {
                nearest = std::abs(x - mouse->pos().x());
                m_dragged = c;
            }
        }
        m_active = m_dragged;
        if (nearest > kCursorGrabPixels)
            setCursorRow(m_active, row);
        // Focus comes here so the arrow keys then move the cursor just taken.
        setFocus();
    } else if (type == QEvent::MouseMove && m_dragged >= 0) {
        setCursorRow(m_dragged, row);
    } else if (type == QEvent::MouseButtonRelease) {
        m_dragged = -1;
    }
    // Consumed, so the canvas itself never sees these mouse events.
    return true;
}

void ReviewWindow::keyPressEvent(QKeyEvent *event)
{
    if (m_recording.isEmpty() || (event->key() != Qt::Key_Left && event->key() != Qt::Key_Right)) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Left and Right step the active cursor one row; the clamp in setCursorRow stops it at either
    // end.
    setCursorRow(m_active, m_cursorRows[size_t(m_active)] + (event->key() == Qt::Key_Left ? -1 : 1));
}

void ReviewWindow::dragEnterEvent(QDragEnterEvent *event)
{
    // Any drag with links is accepted here; the drop keeps only local files.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void ReviewWindow::dropEvent(QDropEvent *event)
{
    const QStringList paths = droppedLocalFiles(event->mimeData());
    // A drop with no local file is ignored and not accepted.
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    load(paths);
}

void ReviewWindow::tell(const QString &title, const QString &text, const QString &reason)
{
    // Opened without blocking and deleted when closed, so load returns before the operator
    // dismisses it.
    auto *box = new QMessageBox(QMessageBox::Warning, title, QString(), QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("reviewMessage"));
    setMessage(box, text, reason);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void ReviewWindow::askToOpen()
{
    const QStringList paths =
        QFileDialog::getOpenFileNames(this, tr("打开记录"), QString(), tr("记录 (*.csv *.cap);;所有文件 (*)"));
    if (!paths.isEmpty())
        load(paths);
}

void ReviewWindow::askToSaveSpan()
{
    if (m_recording.isEmpty())
        return;
    // The proposed name comes from the earlier cursor's time in the machine's local time, not the
    // recording's offset.
    const QString path = QFileDialog::getSaveFileName(this, tr("保存光标间的记录"),
        QStringLiteral("dvs-%1.csv")
            .arg(QDateTime::fromMSecsSinceEpoch(m_recording.times.at(qMin(m_cursorRows[0], m_cursorRows[1])))
                     .toString(QStringLiteral("yyyyMMdd-HHmmss"))),
        tr("CSV 文件 (*.csv)"));
    QString reason;
    if (!path.isEmpty() && !saveSpan(path, &reason))
        tell(tr("警告"), tr("记录无法保存：%1").arg(QDir::toNativeSeparators(path)), reason);
}

void ReviewWindow::askToSaveImage()
{
    const QString path = QFileDialog::getSaveFileName(this, tr("保存图片"),
        QStringLiteral("dvs-review-%1.png")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))),
        tr("PNG 图片 (*.png)"));
    QString reason;
    if (!path.isEmpty() && !saveImage(path, &reason))
        tell(tr("警告"), tr("图片无法保存：%1").arg(QDir::toNativeSeparators(path)), reason);
}

} // namespace dvs

#include "moc_reviewwindow.cpp"
