#pragma once

#include <QObject>
#include <QRect>
#include <QTimer>

class QWidget;

namespace dvs {

// Puts a window where the operator last moved it (when that place is still
// on a screen) and remembers each new place once the window stops moving.
// A second window of the panel (the trend chart) that has no place yet
// opens beside the panel on the panel's screen, not over it.
class WindowPlacement : public QObject
{
    Q_OBJECT

public:
    // The panel's own window.
    explicit WindowPlacement(QWidget *window);
    // Another window, remembered under `name`, opened first beside `anchor`.
    WindowPlacement(QWidget *window, const char *name, const QWidget *anchor);

    // Where a window of frame size `preferred` (at least `minimum`) goes
    // beside a window whose frame is `anchor`, within a screen's `available`
    // area: right of it, else left, below or above, wherever the smallest
    // size fits (the window shrinks to the room, never below `minimum`);
    // where it fits nowhere, at its smallest, the place on the screen that
    // covers the least of the anchor.
    static QRect besideOf(const QRect &anchor, const QSize &preferred, const QSize &minimum, const QRect &available);
    // The gap between the two windows.
    static constexpr int kGap = 8;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restore();
    void placeBesideAnchor();

    QWidget *m_window;
    const char *m_name;
    const QWidget *m_anchor = nullptr;
    QTimer m_settle; // a drag moves the window many times; one store at its end
};

} // namespace dvs
