// How dvs-bridge ends: the statuses of dvs-ctl (sysexits.h), and one more
// for a configuration that must be mended before the service can run.
#pragma once

#include "ctl/failure.h"

namespace dvs {

using ctl::kExitIoError;
using ctl::kExitNoPermission;
using ctl::kExitOk;
using ctl::kExitUnavailable;
using ctl::kExitUsage;
constexpr int kExitProtocol = ctl::kExitBadAnswer; // EX_PROTOCOL: the broker's certificate does not verify
constexpr int kExitConfig = 78;                    // EX_CONFIG: a file of the configuration is missing or unsafe

} // namespace dvs
