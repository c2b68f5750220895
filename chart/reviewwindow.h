// The review of a recording: the trend chart's four plots over the
// recording's own time, drawn from its rows with the live chart's curves and
// envelopes, two cursors that read the values at two rows and the minimum,
// maximum and mean of every row between them, a zoom to the span between
// the cursors, and that span saved as a recording of its own.
#pragma once

#include <QPair>
#include <QStringList>
#include <QTimer>
#include <QVector>
#include <QWidget>

#include <array>
#include <memory>

#include "alarms/alarmjournalreader.h"
#include "alarms/alarmlimits.h"
#include "chart/plotgroups.h"
#include "chart/trendhistory.h"
#include "record/recording.h"

class QLabel;
class QPushButton;
class QTableWidget;
class QwtPlot;

namespace dvs {

class AlarmOverlay;
class AlarmSpans;
class CursorOverlay;
class TraceCurve;

class ReviewWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kCursorCount = 2;

    explicit ReviewWindow(QWidget *parent = nullptr);
    ~ReviewWindow() override;

    // Reads the files with a progress dialog that can cancel them, and shows
    // their rows on one time axis (several files that follow each other as
    // one recording). False, keeping what was shown, when a file is refused
    // (lastError() says which and why, and a message box tells the operator)
    // or the operator cancelled.
    bool load(const QStringList &paths);
    // Draws the limits as lines and shades the spans in alarm within the
    // view, as the live chart does: `spans` when given, else those that the
    // alarm journal holds for the recording's period.
    void setAlarms(const AlarmLimits &limits, const AlarmSpans *spans = nullptr);
    AlarmOverlay *alarmOverlay() const { return m_alarmOverlay.get(); }
    // The journal's folder (AlarmJournal::defaultFolder() unless told),
    // read again for every recording shown.
    void setJournalFolder(const QString &folder);
    const JournalReading &journalReading() const { return m_journalReading; }

    // Shows rows already read.
    void setRecording(Recording recording, const QString &title);
    // Opens a review window of its own for the files; one that cannot be
    // read leaves it empty, its message shown. The window deletes itself
    // when closed. Its alarms come from the journal in `journalFolder`
    // (empty: the default one).
    static ReviewWindow *open(
        const QStringList &paths, QWidget *parent = nullptr, const QString &journalFolder = QString());

    QString lastError() const { return m_lastError; }
    QString lastWarning() const { return m_lastWarning; }
    const Recording &recording() const { return m_recording; }

    // The cursors: a row each; the active one moves with the arrow keys and
    // goes where the operator clicks away from both.
    int cursorRow(int cursor) const { return m_cursorRows[size_t(cursor)]; }
    void setCursorRow(int cursor, int row);
    int activeCursor() const { return m_active; }
    void setActiveCursor(int cursor) { m_active = cursor; }

    // The view's time, [from, to) in ms since the epoch.
    qint64 viewFrom() const { return m_viewFrom; }
    qint64 viewTo() const { return m_viewTo; }
    void zoomToCursors();
    void zoomBack();
    bool canZoomBack() const { return !m_zoomStack.isEmpty(); }

    // The rows between the cursors (both included) in the recorder's format.
    bool saveSpan(const QString &path, QString *error);
    bool saveImage(const QString &path, QString *error);

    // Pictures drawn: whole redraws and cursor moves alike.
    qint64 pictureCount() const { return m_pictures; }
    QwtPlot *plot(int index) const { return m_plots[size_t(index)]; }
    TraceCurve *curve(StatusField field) const { return m_curves[size_t(field)]; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildPlot(int index, QWidget *host);
    void setView(qint64 from, qint64 to);
    void redraw();
    void readJournal();
    void alignCanvases();
    void placeCursors();
    void updateReadout();
    void tell(const QString &title, const QString &text, const QString &reason);
    void askToOpen();
    void askToSaveSpan();
    void askToSaveImage();

    Recording m_recording;
    QString m_lastError, m_lastWarning;
    std::array<QwtPlot *, kPlotGroupCount> m_plots {};
    std::array<TraceCurve *, kStatusFieldCount> m_curves {};
    std::array<int, kPlotGroupCount> m_leftExtents {};
    std::array<CursorOverlay *, kPlotGroupCount> m_overlays {};
    EnvelopeSeries m_series;
    QWidget *m_plotArea = nullptr;
    QLabel *m_timeReadout = nullptr;
    QTableWidget *m_table = nullptr;
    QPushButton *m_backButton = nullptr;
    std::array<int, kCursorCount> m_cursorRows {};
    int m_active = 0;
    int m_dragged = -1;
    qint64 m_viewFrom = 0, m_viewTo = 0;
    QVector<QPair<qint64, qint64>> m_zoomStack;
    qint64 m_pictures = 0;
    QTimer m_resizeRedraw;
    QString m_journalFolder;
    JournalReading m_journalReading;
    std::unique_ptr<AlarmSpans> m_journalSpans;
    const AlarmSpans *m_givenSpans = nullptr;
    // Its items are on the plots: it goes before them (members before children).
    std::unique_ptr<AlarmOverlay> m_alarmOverlay;
};

} // namespace dvs
