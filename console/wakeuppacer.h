// Gathers the work of a busy event loop into fewer wake-ups. At the line's
// full rate a frame arrives every 4.6 ms, and left alone each one wakes the
// program on its own (the bridge twice, with the broker's acknowledgement of
// its message): a wake-up costs more than the frame's own work (BENCHMARKS.md
// has the figures). Before the thread's event loop blocks, the pacer lets it sleep until at least its interval has passed
// since it last looked; whatever arrived meanwhile (frames, acknowledgements,
// due timers) is then handled in one pass. Nothing waits longer than the
// interval beyond its own time.
#pragma once

#include <QElapsedTimer>
#include <QObject>

namespace dvs {

class WakeupPacer : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultIntervalMs = 20;

    // Paces the event loop of the calling thread.
    explicit WakeupPacer(int intervalMs = kDefaultIntervalMs, QObject *parent = nullptr);

    int intervalMs() const { return m_intervalMs; }

signals:
    // Right before the pause: what was gathered during this pass goes out now.
    void aboutToPause();
    // After the pause, before the next pass.
    void resumed();

private:
    void pause();

    int m_intervalMs;
    QElapsedTimer m_sinceLook;
};

} // namespace dvs
