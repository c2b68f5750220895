/*
 * Maps Device values to command-line names and back, by position in a single name table.
 */
#include "ctl/devicenames.h"

namespace ctl {

namespace {

// The order must follow Device's values, since both lookups index the table by the enum's integer.
constexpr const char *kNames[dvs::kDeviceCount] = {"laser", "probe", "pulse", "raman"};

} // namespace

QString deviceName(dvs::Device device) { return QString::fromLatin1(kNames[static_cast<int>(device)]); }

bool deviceFromName(const QString &name, dvs::Device *device)
{
    for (int i = 0; i < dvs::kDeviceCount; ++i) {
        // Matching is exact and case-sensitive.
        if (name == QLatin1String(kNames[i])) {
            *device = static_cast<dvs::Device>(i);
            return true;
        }
    }
    return false;
}

} // namespace ctl
