#pragma once

#include <QObject>
#include <QPoint>

// Application-wide event filter that lets the user drag any window carrying
// the dynamic property "CanMove" = true with the left mouse button. The kit's
// dialogs have no system title bar; this is how they are moved.
// Create it after the application object; it filters until it is destroyed.
class AppInit : public QObject
{
    Q_OBJECT

public:
    explicit AppInit(QObject *parent = nullptr);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPoint dragOffset; // mouse global position minus window position at the press
    bool dragging = false;
};
