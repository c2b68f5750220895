/*
 * Definitions of the shared values: appPath starts empty, and the font has defaults.
 */
#include "uikit/appvalues.h"

namespace App {

QString appPath;
QString appFontName = QStringLiteral("Microsoft YaHei");
int appFontSize = 10;

} // namespace App
