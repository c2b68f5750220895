// theme-preview [THEME]   (THEME: black, blue, brown, darkgray, dev, gray, lightgray, silvery)
// Builds the main window's form on a plain window named like the main window,
// dresses the whole application as the main window does (the theme as UTF-8
// text, the palette from the colour at characters 20 to 26), and shows it
// with enough text in the log box for its scroll bar to appear.
#include <QApplication>
#include <QTextEdit>

#include "panel/apptheme.h"
#include "ui_widget.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString theme = app.arguments().value(1, QStringLiteral("black"));
    if (!dvs::applyApplicationTheme(QStringLiteral(":/qss/%1.css").arg(theme))) {
        qWarning("theme-preview: no theme %s in the bundle", qPrintable(theme));
        return 1;
    }

    QWidget window;
    Ui::Widget ui;
    ui.setupUi(&window);
    for (int i = 0; i < 40; ++i)
        ui.textEdit->append(QStringLiteral("AA 55 FF FF FF 2A 1B %1").arg(i, 2, 16, QLatin1Char('0')).toUpper());
    window.setWindowTitle(QStringLiteral("theme-preview: ") + theme);
    window.show();
    return app.exec();
}
