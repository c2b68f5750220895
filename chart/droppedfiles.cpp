/*
 * Returns the local file paths among a drop's URLs, in order, skipping every non-local URL.
 */
#include "chart/droppedfiles.h"

#include <QMimeData>
#include <QUrl>

namespace dvs {

QStringList droppedLocalFiles(const QMimeData *data)
{
    QStringList paths;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            paths += url.toLocalFile();
    }
    return paths;
}

} // namespace dvs
