// The four devices as the command line names them.
#pragma once

#include "device/protocol.h"

#include <QString>

namespace ctl {

// "laser", "probe", "pulse", "raman", in Device order.
QString deviceName(dvs::Device device);
// False when `name` is none of the four.
bool deviceFromName(const QString &name, dvs::Device *device);

} // namespace ctl
