/*
 * Turns the panel's arguments into PanelOptions. It declares help, version and the four own
 * options, and parses without failing on anything unknown. It leaves the program through help or
 * version, and otherwise gathers the values.
 */
#include "app/commandline.h"

#include <QCommandLineParser>

namespace dvs {

PanelOptions handleCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Control panel of the DVS fibre-optic module on a serial line.\n"
                       "Qt's own options (-style NAME, -platform NAME, ...) apply as well."));
    parser.addHelpOption();
    parser.addVersionOption();
    // The value is not checked here: "zh|en" only names it in the help, and chooseLanguage in main
    // judges what was given.
    const QCommandLineOption language(QStringLiteral("lang"),
        QStringLiteral("Language of the window: zh (Chinese) or en (English). Without it, English when the "
                       "system's language is English, Chinese otherwise."),
        QStringLiteral("zh|en"));
    parser.addOption(language);
    const QCommandLineOption limits(QStringLiteral("limits"),
        QStringLiteral("The alarm limits file (default: ~/.config/dvs/limits.json on Linux, shared with dvs-ctl)."),
        QStringLiteral("FILE"));
    parser.addOption(limits);
    const QCommandLineOption verbose(QStringLiteral("verbose"),
        QStringLiteral("Write two readings of every status frame and the hex of every parameter frame to the "
                       "error output (also QT_LOGGING_RULES=\"dvs.panel.frames.debug=true\")."));
    parser.addOption(verbose);
    const QCommandLineOption review(QStringLiteral("review"),
        QStringLiteral("Open the recording FILE (a CSV of the panel or of dvs-ctl watch --csv, or a capture) in "
                       "the review window instead of the panel; the files after it are opened too, on one time axis."),
        QStringLiteral("FILE"));
    parser.addOption(review);
    // Unknown options and stray arguments are no error: the program has
    // always started whatever its command line held.
    parser.parse(arguments);
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(); // exits
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion(); // exits
    // Fields in PanelOptions' order; an option not given yields an empty string or false.
    PanelOptions options {parser.value(language), parser.value(limits), parser.isSet(verbose), {}};
    // Every --review value comes first, then the stray arguments, in order: "--review a.csv b.csv
    // c" gives a.csv, b.csv, c. Without --review the stray arguments are dropped.
    if (parser.isSet(review))
        options.review = parser.values(review) + parser.positionalArguments();
    return options;
}

} // namespace dvs
