/*
 * Maps the four devices to their names and back, through one table indexed by the Device value.
 */
#include "device/devicenames.h"

namespace dvs {

namespace {

constexpr const char *kNames[kDeviceCount] = {"laser", "probe", "pulse", "raman"};

} // namespace

QString deviceName(Device device) { return QString::fromLatin1(kNames[static_cast<int>(device)]); }

bool deviceFromName(const QString &name, Device *device)
{
    for (int i = 0; i < kDeviceCount; ++i) {
        // The match is exact and case-sensitive: "Laser" finds no device, and *device is then left
        // untouched.
        if (name == QLatin1String(kNames[i])) {
            *device = static_cast<Device>(i);
            return true;
        }
    }
    return false;
}

} // namespace dvs
