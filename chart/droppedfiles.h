// The files dropped on a chart window: the local ones among the URLs a drop
// carries (a drop from a browser may carry others).
#pragma once

#include <QStringList>

class QMimeData;

namespace dvs {

QStringList droppedLocalFiles(const QMimeData *data);

} // namespace dvs
