// The labels and the log box follow the frames at screen rate: a frame after
// a quiet spell shows at once, one in a burst waits for the next paint slot,
// and only the latest of each kind is shown then.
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

    // `paint` brings the window up to date with what is pending.
    explicit PaintPacer(std::function<void()> paint, QObject *parent = nullptr);

    // Something new is pending: painted now, or when the interval is over.
    void request();

private:
    void paintNow();

    std::function<void()> m_paint;
    QTimer m_timer;
    QElapsedTimer m_sinceLastPaint;
};

} // namespace dvs
