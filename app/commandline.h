// The panel's own command line, read after QApplication has taken Qt's
// options (-style, -platform, ...) out of the arguments.
#pragma once

#include <QStringList>

namespace dvs {

struct PanelOptions {
    QString language;     // --lang zh|en; empty: the system's language decides
    QString limitsPath;   // --limits FILE; empty: the shared limits file
    bool verbose = false; // --verbose: the lines written for every frame
    QStringList review;   // --review FILE [FILE...]: recordings to review instead of a module
};

// Prints the help or the version and exits for --help and --version;
// anything else on the command line is accepted and ignored.
PanelOptions handleCommandLine(const QStringList &arguments);

} // namespace dvs
