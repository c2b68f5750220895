// dvs-ctl check: the module's health for a monitoring system, and the limits
// that it and watch --alarms judge by.
#pragma once

#include "alarms/alarmlimits.h"
#include "ctl/options.h"

namespace ctl {

// The limits of --limits FILE (which must exist), else of the shared file in
// the user's configuration (nothing limited when it is missing). False with
// the reason, naming the file and the field.
bool loadLimits(const CtlOptions &options, dvs::AlarmLimits *out, QString *error);

// Reads --samples status frames and prints the verdict; returns the plugin
// status (0 to 3), or 78 for a bad limits file.
int runCheck(const CtlOptions &options);

} // namespace ctl
