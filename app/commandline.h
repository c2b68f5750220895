// The panel's own command line, read after QApplication has taken Qt's
// options (-style, -platform, ...) out of the arguments.
#pragma once

#include <QStringList>

namespace app {

// Prints the help or the version and exits for --help and --version;
// anything else on the command line is accepted and ignored.
void handleCommandLine(const QStringList &arguments);

} // namespace app
