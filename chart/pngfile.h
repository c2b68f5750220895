// A widget's picture as a PNG file, written whole or not at all: through a
// temporary file beside the target, renamed over it only when complete, so
// that a full disk or a missing folder leaves no broken picture behind.
#pragma once

#include <QString>

class QWidget;

namespace dvs {

// False with the reason in *error (when given).
bool saveWidgetPng(QWidget *widget, const QString &path, QString *error);

} // namespace dvs
