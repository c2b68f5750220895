#include <QApplication>

#include "panel/widget.h"

int main(int argc, char *argv[])
{
    QApplication a(argc, argv);
    // The window is a local object: it is destroyed before the application object.
    Widget w;
    w.show();
    return a.exec();
}
