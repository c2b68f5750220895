#include "panel/windowplacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "panel/panelsettings.h"

namespace dvs {

namespace {

const int kSettleMs = 300;

} // namespace

WindowPlacement::WindowPlacement(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    if (const std::optional<QPoint> stored = dvs::settings::windowPosition()) {
        // A place on a screen that is no longer attached would hide the window.
        if (QGuiApplication::screenAt(*stored + QPoint(20, 20)))
            window->move(*stored);
    }
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, [this] { dvs::settings::setWindowPosition(m_window->pos()); });
    window->installEventFilter(this);
}

bool WindowPlacement::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Move && m_window->isVisible())
        m_settle.start();
    return QObject::eventFilter(watched, event);
}

} // namespace dvs
