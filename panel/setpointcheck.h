#pragma once

#include <QString>

namespace dvs {

// What the operator typed into a set-point box, judged before anything is
// sent: a whole number of milliamperes from 0 to the device's maximum, or a
// reason in words why not.
struct SetPointCheck {
    bool ok = false;
    quint16 value = 0;
    QString reason; // empty when ok
};

SetPointCheck checkSetPoint(const QString &typed, int maximum);

} // namespace dvs
