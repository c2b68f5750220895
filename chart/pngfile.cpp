#include "chart/pngfile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QPixmap>
#include <QSaveFile>
#include <QWidget>

namespace dvs {

bool saveWidgetPng(QWidget *widget, const QString &path, QString *error)
{
    // The picture is encoded in memory, then written: when the file's write
    // fails halfway (a full disk), libpng's error path would leak its copy of
    // the picture; this way the failure is the file's, with its reason.
    QSaveFile file(path);
    QByteArray png;
    QBuffer encoded(&png);
    QString reason;
    if (!file.open(QIODevice::WriteOnly))
        reason = file.errorString();
    else if (!encoded.open(QIODevice::WriteOnly) || !widget->grab().save(&encoded, "PNG"))
        reason = QCoreApplication::translate("dvs::TrendWindow", "无法生成 PNG 图片");
    else if (file.write(png) != png.size() || !file.commit())
        reason = file.errorString();
    if (reason.isEmpty())
        return true;
    file.cancelWriting();
    if (error)
        *error = reason;
    return false;
}

} // namespace dvs
