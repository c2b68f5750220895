// A key given twice in one JSON object. QJsonDocument keeps the last
// silently, so {"hi": 60, "hi": 10} would judge against 10 and
// {"device": "raman", "device": "laser"} set the laser: a file or a payload
// that says one thing twice is refused instead, naming the field.
#pragma once

#include <QByteArray>
#include <QString>

namespace dvs {

// The first key that repeats within its object, as a path from the top
// ("readings.laser_temperature_C.hi", "items[2].name"); empty when there is
// none, or when `json` is not well-formed JSON (its parser says why).
QString duplicateJsonKey(const QByteArray &json);

} // namespace dvs
