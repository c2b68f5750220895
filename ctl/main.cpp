// dvs-ctl: the DVS module from a script or a test station. One command per
// run (read the status, set a current, switch a pump, watch), every failure
// told in the exit status and in one line on standard error.
#include "ctl/commands.h"
#include "ctl/options.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("dvs-ctl"));
    QCoreApplication::setApplicationVersion(QStringLiteral(DVS_VERSION));

    ctl::CtlOptions options;
    const int early = ctl::parseCommandLine(QCoreApplication::arguments(), &options);
    if (early >= 0)
        return early;
    return ctl::runCommand(options);
}
