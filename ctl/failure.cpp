/*
 * Maps the module client's failure kinds to sysexits-style exit statuses, and prints a failure as
 * one line on standard error.
 */
#include "ctl/failure.h"

#include <cstdio>

namespace ctl {

Failure fromClient(const dvs::Failure &failure)
{
    switch (failure.kind) {
    case dvs::Failure::None:
        return {};
    case dvs::Failure::BadPortName:
        return {kExitUsage, failure.reason};
    case dvs::Failure::Unavailable:
        return {kExitUnavailable, failure.reason};
    case dvs::Failure::NoPermission:
        return {kExitNoPermission, failure.reason};
    case dvs::Failure::NoAnswer:
    case dvs::Failure::Expired:
        return {kExitNoAnswer, failure.reason};
    case dvs::Failure::BadAnswer:
    case dvs::Failure::Mismatch:
        return {kExitBadAnswer, failure.reason};
    case dvs::Failure::CannotOpen:
    case dvs::Failure::NotOpen:
    case dvs::Failure::Lost:
    case dvs::Failure::NotWritten:
        // Open, lost and write failures fall through to the I/O error status.
        break;
    }
    // Any kind not named in the switch also ends here, as an I/O error.
    return {kExitIoError, failure.reason};
}

int report(const QString &port, const Failure &failure)
{
    // An empty port leaves out the port part, as for limits-file errors.
    const QString line = port.isEmpty() ? QStringLiteral("dvs-ctl: %1\n").arg(failure.reason)
                                        : QStringLiteral("dvs-ctl: %1: %2\n").arg(port, failure.reason);
    std::fputs(line.toUtf8().constData(), stderr);
    std::fflush(stderr);
    return failure.status;
}

} // namespace ctl
