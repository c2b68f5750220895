#pragma once

#include <QString>

#include "device/portaccess.h"

namespace dvs {

// The reason in the operator's words why opening portName failed: no such
// device, no permission (and what to do about it on Linux), held by another
// program (and which one, when a lock file names it).
QString describeOpenFailure(const QString &portName, const dvs::PortOpenFailure &failure);

} // namespace dvs
