/*
 * Places a window at its stored position and stores each new position after the window stops
 * moving. On construction, restore() uses the position stored under the window's name when a point
 * just inside it lies on an attached screen; otherwise a window with an anchor is sized and placed
 * by besideOf(), which tries each side of the anchor in turn. The event filter restarts a
 * single-shot timer on every move of the visible window, and only its timeout writes the position
 * to settings.
 */
#include "panel/windowplacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

#include "panel/panelsettings.h"

namespace dvs {

namespace {

const int kSettleMs = 300;

// Area in pixels shared by the two rectangles; an empty intersection counts as 0, so windows that
// only touch have no overlap.
int overlap(const QRect &a, const QRect &b)
{
    const QRect both = a.intersected(b);
    return both.isEmpty() ? 0 : both.width() * both.height();
}

// Moves a rectangle into `area` as far as it goes (its top-left corner stays
// inside when it is larger than the area).
QRect keptInside(QRect rect, const QRect &area)
{
    // Example: left 1700, width 300, area right 1919 gives min(1700, 1920 - 300) = 1620; the outer
    // max then pulls a too-wide rectangle back to the area's left edge.
    rect.moveLeft(std::max(area.left(), std::min(rect.left(), area.right() + 1 - rect.width())));
    rect.moveTop(std::max(area.top(), std::min(rect.top(), area.bottom() + 1 - rect.height())));
    return rect;
}

} // namespace

WindowPlacement::WindowPlacement(QWidget *window)
    : WindowPlacement(window, "panel", nullptr)
{ }

// The placement is a child of the window, so it and its timer are deleted with the window. The
// filter is installed only after restore(), so the restoring move does not start the timer; moves
// made while hidden are also ignored by the filter.
WindowPlacement::WindowPlacement(QWidget *window, const char *name, const QWidget *anchor)
    : QObject(window)
    , m_window(window)
    , m_name(name)
    , m_anchor(anchor)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, [this] { dvs::settings::setWindowPosition(m_window->pos(), m_name); });
    restore();
    window->installEventFilter(this);
}

void WindowPlacement::restore()
{
    // The check point is 20 px in from the stored top-left, so a window whose corner is just on
    // screen, but little else, still counts as visible.
    if (const std::optional<QPoint> stored = dvs::settings::windowPosition(m_name)) {
        // A place on a screen that is no longer attached would hide the window.
        if (QGuiApplication::screenAt(*stored + QPoint(20, 20))) {
            m_window->move(*stored);
            return;
        }
    }
    // Without an anchor and with no usable stored position, the window stays wherever it already
    // is.
    if (m_anchor)
        placeBesideAnchor();
}

void WindowPlacement::placeBesideAnchor()
{
    const QRect anchor = m_anchor->frameGeometry();
    // The anchor's centre decides the screen; when the centre is on no screen, the anchor's own
    // screen is used instead.
    QScreen *screen = QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = m_anchor->screen();
    // The window has no frame before it is first shown: it gets the anchor's.
    const QSize frame = m_anchor->frameGeometry().size() - m_anchor->size();
    const QSize minimum = m_window->minimumSizeHint().expandedTo(m_window->minimumSize());
    // besideOf works on frame sizes: the frame is added here and taken off again for resize(),
    // since resize() sets the size without the frame.
    const QRect place = besideOf(anchor, m_window->size() + frame, minimum + frame, screen->availableGeometry());
    m_window->resize(place.size() - frame);
    m_window->move(place.topLeft());
}

QRect WindowPlacement::besideOf(
    const QRect &anchor, const QSize &preferred, const QSize &minimum, const QRect &available)
{
    // The room on each side of the anchor, in the order tried.
    const QRect sides[] = {
        QRect(QPoint(anchor.right() + 1 + kGap, available.top()), available.bottomRight()),
        QRect(available.topLeft(), QPoint(anchor.left() - 1 - kGap, available.bottom())),
        QRect(QPoint(available.left(), anchor.bottom() + 1 + kGap), available.bottomRight()),
        QRect(available.topLeft(), QPoint(available.right(), anchor.top() - 1 - kGap)),
    };
    // Example: anchor (0,0) 400x300 on a 1920x1080 area: the right room starts at x 399 + 1 + 8 =
    // 408 and is 1512 wide, so a 600x400 window goes to (408, 0). A room narrower or shorter than
    // the minimum skips that side.
    for (int i = 0; i < 4; ++i) {
        const QRect &room = sides[i];
        if (room.width() < minimum.width() || room.height() < minimum.height())
            continue;
        const QSize size = preferred.boundedTo(room.size());
        QRect place(QPoint(), size);
        if (i == 0)
            place.moveTopLeft(QPoint(room.left(), anchor.top()));
        else if (i == 1)
            place.moveTopLeft(QPoint(room.right() + 1 - size.width(), anchor.top()));
        else if (i == 2)
            place.moveTopLeft(QPoint(anchor.left(), room.top()));
        else
            place.moveTopLeft(QPoint(anchor.left(), room.bottom() + 1 - size.height()));
        return keptInside(place, room);
    }
    // Nowhere beside it: at its smallest, where it covers the least of the anchor.
    const QSize size = minimum.boundedTo(available.size());
    QRect best;
    for (const QPoint &corner :
        {QPoint(available.right() + 1 - size.width(), anchor.top()), QPoint(available.left(), anchor.top()),
            QPoint(anchor.left(), available.bottom() + 1 - size.height()), QPoint(anchor.left(), available.top())}) {
        const QRect place = keptInside(QRect(corner, size), available);
        // The strict "<" keeps the earlier corner on a tie, so right wins over left, below and
        // above. A null best means no corner has been taken yet.
        if (best.isNull() || overlap(place, anchor) < overlap(best, anchor))
            best = place;
    }
    return best;
}

bool WindowPlacement::eventFilter(QObject *watched, QEvent *event)
{
    // Every move restarts the timer, so a drag stores only its last position, 300 ms after the
    // window stops.
    if (watched == m_window && event->type() == QEvent::Move && m_window->isVisible())
        m_settle.start();
    return QObject::eventFilter(watched, event);
}

} // namespace dvs

#include "moc_windowplacement.cpp"
