#ifndef DVS_PANEL_WIDGET_H
#define DVS_PANEL_WIDGET_H

#include <QWidget>

namespace Ui {
class Widget;
}

// The panel's one window: the form of the status group, the parameter group,
// the bottom row and the log box.
class Widget : public QWidget
{
    Q_OBJECT

public:
    explicit Widget(QWidget *parent = nullptr);
    ~Widget() override;

private:
    Ui::Widget *ui;
};

#endif // DVS_PANEL_WIDGET_H
