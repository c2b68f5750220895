// Runs one command of dvs-ctl to its end; returns the exit status.
#pragma once

#include "ctl/options.h"

namespace ctl {

int runCommand(const CtlOptions &options);

} // namespace ctl
