#include "panel/apptheme.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QPalette>

namespace dvs {

namespace {
const int kPaletteColourIndex = 20;
const int kPaletteColourLength = 7;
} // namespace

bool applyApplicationTheme(const QString &path)
{
    QFile file(path);
    if (!file.open(QFile::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    const QString sheet = QString::fromUtf8(bytes);
    qApp->setStyleSheet(sheet);
    const QString paletteColour = sheet.mid(kPaletteColourIndex, kPaletteColourLength);
    QApplication::setPalette(QPalette(QColor(paletteColour)));
    return true;
}

} // namespace dvs
