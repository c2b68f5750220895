// How dvs-bridge ends: the exit statuses of BSD's sysexits.h, as dvs-ctl
// ends, and one more for a configuration that must be mended before the
// service can run.
#pragma once

namespace dvs {

constexpr int kExitOk = 0;
constexpr int kExitUsage = 64;        // EX_USAGE: a bad command line
constexpr int kExitUnavailable = 69;  // EX_UNAVAILABLE
constexpr int kExitIoError = 74;      // EX_IOERR
constexpr int kExitProtocol = 76;     // EX_PROTOCOL: the broker's certificate does not verify
constexpr int kExitNoPermission = 77; // EX_NOPERM: the broker refused the user, or a file cannot be read
constexpr int kExitConfig = 78;       // EX_CONFIG: a file of the configuration is missing or unsafe

} // namespace dvs
