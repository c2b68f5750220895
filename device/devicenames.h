// The four devices as the command line and the bridge name them.
#pragma once

#include "device/protocol.h"

#include <QString>

namespace dvs {

// "laser", "probe", "pulse", "raman", in Device order.
QString deviceName(Device device);
// False when `name` is none of the four.
bool deviceFromName(const QString &name, Device *device);

} // namespace dvs
