#include "app/commandline.h"

#include <QCommandLineParser>

namespace app {

void handleCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Control panel of the DVS fibre-optic module on a serial line.\n"
                       "Qt's own options (-style NAME, -platform NAME, ...) apply as well."));
    parser.addHelpOption();
    parser.addVersionOption();
    // Unknown options and stray arguments are no error: the program has
    // always started whatever its command line held.
    parser.parse(arguments);
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(); // exits
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion(); // exits
}

} // namespace app
