#pragma once

#include <QObject>
#include <QTimer>

class QWidget;

namespace dvs {

// Puts the window where the operator last moved it (when that place is still
// on a screen) and remembers each new place once the window stops moving.
class WindowPlacement : public QObject
{
    Q_OBJECT

public:
    explicit WindowPlacement(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    QTimer m_settle; // a drag moves the window many times; one store at its end
};

} // namespace dvs
