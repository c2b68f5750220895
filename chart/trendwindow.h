// The trend chart: every reading as a curve over wall-clock time, in four
// plots stacked on one shared time axis (drive currents, temperatures, cooler
// currents, optical powers). A window of its own beside the panel; it draws
// from the history that the panel collects from its start.
#pragma once

#include <QDateTime>
#include <QStringList>
#include <QTimer>
#include <QVector>
#include <QWidget>

#include <array>
#include <memory>

#include <qwt_scale_div.h>

#include "chart/redrawpacing.h"
#include "chart/trendhistory.h"

class QComboBox;
class QPushButton;
class QwtPlot;
class QwtPlotCurve;
class QwtPlotZoomer;

namespace dvs {
class AlarmEngine;
class AlarmOverlay;
class AlarmSpans;
} // namespace dvs

namespace dvs {

class ScrollCanvas;
class TraceCurve;

class TrendWindow : public QWidget
{
    Q_OBJECT

public:
    // The spans the operator picks from; 10 min at the start.
    static constexpr int kSpanCount = 4;
    static constexpr qint64 kSpansMs[kSpanCount] = {60'000, 600'000, 3'600'000, 28'800'000};
    static constexpr int kDefaultSpan = 1;
    static constexpr int kPlotCount = 4;
    // The most pictures a second, whatever the span.
    static constexpr int kMinRedrawIntervalMs = int(RedrawPacing::kMinIntervalMs);

    // A top-level window, also when given a parent (which then owns it, and
    // whose closing closes it).
    explicit TrendWindow(const TrendHistory *history, QWidget *parent = nullptr);

    ~TrendWindow() override;

    // Draws the limits of the engine (again whenever they change) and shades
    // the spans in alarm.
    void setAlarms(const AlarmEngine *engine, const AlarmSpans *spans);
    AlarmOverlay *alarmOverlay() const { return m_alarmOverlay.get(); }

    // Shows the window, or brings it to the front when it is already open.
    void showAndRaise();

    void setSpan(int index);
    int span() const { return m_span; }
    void setPaused(bool paused);
    bool isPaused() const { return m_paused; }
    void resetZoom();
    bool isZoomed() const { return m_zoomed; }

    // One redraw now, whatever the timer says: the curves from the history
    // and every plot replotted whole.
    void redraw();
    // The live view moved on to the newest whole pixel column: the pictures
    // shifted and their new columns drawn, or redrawn whole when anything
    // but the time changed. False when there was no new column.
    bool advance();
    // Pictures shown: whole redraws and moves alike.
    qint64 redrawCount() const { return m_redraws; }
    qint64 wholeRedrawCount() const { return m_wholeRedraws; }
    // Plots drawn whole, in whole redraws and beside the plots that moved.
    qint64 plotsDrawnWhole() const { return m_plotsDrawnWhole; }
    // The time of a pixel column of the live view at its span: a whole
    // number of milliseconds, so that the view moves in whole pixels.
    qint64 columnMs() const;
    // The four plots as they are on the screen, as a PNG file, written whole
    // or not at all; on failure the reason goes to *error.
    bool saveImage(const QString &path, QString *error = nullptr);
    // The same, telling the operator of a failure and its reason.
    void saveImageAs(const QString &path);

    QwtPlot *plot(int index) const { return m_plots[size_t(index)]; }
    QwtPlotCurve *curve(dvs::StatusField field) const;

signals:
    // The operator chose recordings to review ("打开记录…", or files dropped
    // on the window); whoever built the window opens them.
    void recordingsRequested(const QStringList &paths);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    void sltTick();
    void sltZoomed(QwtPlotZoomer *zoomer, const QRectF &rect);
    void sltSaveImageAs();
    void sltOpenRecordings();

private:
    QWidget *buildToolbar();
    void buildPlot(int index, QWidget *host);
    void fitLegends();
    void chooseLegendColumns();
    void updateTimer();
    void scheduleTick();
    int liveColumns() const;
    void prepare(int columns);
    void holdValueScales();
    bool moveOn();
    void rememberPicture();
    void alignCanvases();
    void followUtcOffset(int seconds);
    int canvasWidth() const;
    void viewSpanEndingAt(qint64 endMs);

    const TrendHistory *m_history;
    QComboBox *m_spanBox = nullptr;
    QPushButton *m_pauseButton = nullptr;
    QWidget *m_plotArea = nullptr;
    std::array<QwtPlot *, kPlotCount> m_plots {};
    std::array<QwtPlotZoomer *, kPlotCount> m_zoomers {};
    std::array<ScrollCanvas *, kPlotCount> m_canvases {};
    std::array<TraceCurve *, dvs::kStatusFieldCount> m_curves {};
    EnvelopeSeries m_series;
    QTimer m_timer;
    RedrawPacing m_pacing;
    int m_span = kDefaultSpan;
    bool m_paused = false;
    bool m_zoomed = false;
    qint64 m_viewFrom = 0, m_viewTo = 0;
    qint64 m_redraws = 0;
    qint64 m_wholeRedraws = 0;
    qint64 m_plotsDrawnWhole = 0;
    qint64 m_lastTick = 0;
    // What the pictures on the canvases show: a live view is moved on from it
    // while nothing but its time changes.
    struct Picture {
        bool live = false;
        qint64 viewTo = 0;
        int columns = 0;
        qint64 columnMs = 0;
        qint64 lastTime = 0;
        qint64 gaps = 0;
        int utcOffset = 0;
        std::array<QwtScaleDiv, kPlotCount> values;
        std::array<double, kPlotCount> timeStep {};
        std::array<QRect, kPlotCount> canvas;
    };
    Picture m_shown;
    int m_drawnColumns = 0;
    qint64 m_drawnColumnMs = 0;
    int m_utcOffsetSeconds = QDateTime::currentDateTime().offsetFromUtc();
    // Its items are on the plots: it goes before them (members before children).
    std::unique_ptr<AlarmOverlay> m_alarmOverlay;
    std::array<int, kPlotCount> m_leftExtents {};
    std::array<int, 2> m_legendWidths {}; // in one column, in two
};

} // namespace dvs
