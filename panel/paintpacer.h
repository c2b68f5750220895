// The labels and the log box follow the frames at screen rate: a frame after
// a quiet spell shows at once, one in a burst waits for the next paint slot,
// and only the latest of each kind is shown then. A flood (frames coming
// without a pause of 0.1 s for over a second, as from a module that floods the line)
// is shown ten times a second: still faster than a reading can be read, at a
// third of the work.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

namespace dvs {

class PaintPacer : public QObject
{
    Q_OBJECT

public:
    // About 30 pictures a second: more than an eye tells apart, far less than
    // the 217 status frames a second that the line can carry.
    static constexpr int kMinIntervalMs = 33;
    // Requests with no pause of kFloodIntervalMs for this long are a flood,
    // painted every kFloodIntervalMs (shorter pauses are the machine's, not
    // the module's: a loaded machine reads a flood in bunches).
    static constexpr int kFloodAfterMs = 1000;
    static constexpr int kFloodIntervalMs = 100;

    // `paint` brings the window up to date with what is pending.
    explicit PaintPacer(std::function<void()> paint, QObject *parent = nullptr);

    // Something new is pending: painted now, or when the interval is over.
    void request();

    // The rule on a clock of milliseconds: a request at nowMs is painted
    // after the delay returned (0: at once); painted() notes a picture.
    qint64 delayFor(qint64 nowMs);
    void painted(qint64 nowMs) { m_lastPaintMs = nowMs; }

private:
    void paintNow();

    std::function<void()> m_paint;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastPaintMs = -1;
    qint64 m_lastRequestMs = -1;
    qint64 m_busySinceMs = 0; // requests have come without a pause since then
};

} // namespace dvs
