#include <QApplication>
#include <QLocale>

#include <cstdio>

#include "app/commandline.h"
#include "app/session.h"
#include "chart/reviewwindow.h"
#include "panel/apptheme.h"
#include "panel/framelog.h"
#include "panel/portscan.h"
#include "panel/translations.h"
#include "panel/widget.h"

int main(int argc, char *argv[])
{
    // The window paints with the raster engine alone. Unless told otherwise,
    // X11 builds of Qt load the GLX driver at start, which on a machine
    // without a GPU is Mesa's software one with LLVM: some 50 MB resident.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    QApplication a(argc, argv);
    // Where the settings live: the platform's usual place for this program.
    QCoreApplication::setOrganizationName(QStringLiteral("dvs"));
    QCoreApplication::setApplicationName(QStringLiteral("dvs-panel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION));
    const dvs::PanelOptions options = dvs::handleCommandLine(QCoreApplication::arguments());
    dvs::Language language = dvs::Language::Chinese;
    if (!dvs::chooseLanguage(options.language, QLocale::system(), &language))
        std::fprintf(stderr, "dvs-panel: --lang takes zh or en; the system's language is used\n");
    dvs::installTranslations(&a, language);
    if (options.verbose)
        dvs::showFrameLines();
    if (!options.review.isEmpty()) {
        dvs::applyPanelLook();
        // A review needs no module: its window alone. A file refused leaves
        // it open and empty, its message shown, to open another.
        dvs::ReviewWindow review;
        review.show();
        if (!review.load(options.review))
            std::fprintf(stderr, "dvs-panel: %s\n", qPrintable(review.lastError()));
        return a.exec();
    }
    // The serial ports are listed on another thread while the window is
    // built: the list is there when the window asks for it.
    dvs::PortScan portScan;
    // The parts of the session first, the window that shows them after: the
    // window goes first, then the parts, then the application object.
    dvs::Session session;
    session.loadLimits(options.limitsPath); // a refused file is told in the window
    dvs::applyPanelLook();
    dvs::PanelParts parts = session.panelParts();
    parts.portScan = &portScan;
    Widget w(parts);
    w.show();
    return a.exec();
}
