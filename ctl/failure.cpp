#include "ctl/failure.h"

#include <cstdio>

namespace ctl {

int report(const QString &port, const Failure &failure)
{
    const QString line = port.isEmpty() ? QStringLiteral("dvs-ctl: %1\n").arg(failure.reason)
                                        : QStringLiteral("dvs-ctl: %1: %2\n").arg(port, failure.reason);
    std::fputs(line.toUtf8().constData(), stderr);
    std::fflush(stderr);
    return failure.status;
}

} // namespace ctl
