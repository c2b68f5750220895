#include "uikit/appinit.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

AppInit::AppInit(QObject *parent)
    : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool AppInit::eventFilter(QObject *watched, QEvent *event)
{
    // Every event of the application passes here: leave at once unless the
    // object asked to be dragged. Only widgets can be moved; the property on
    // any other object is ignored.
    if (!watched->property("CanMove").toBool())
        return QObject::eventFilter(watched, event);
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return QObject::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        dragging = true;
        // globalPos() rounds the fractional screen position to whole pixels.
        dragOffset = mouse->globalPos() - widget->pos();
        return true;
    }
    case QEvent::MouseButtonRelease:
        dragging = false;
        return true;
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!dragging || mouse->buttons() == Qt::NoButton)
            break;
        widget->move(mouse->globalPos() - dragOffset);
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

#include "moc_appinit.cpp"
