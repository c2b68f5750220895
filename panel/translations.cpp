#include "panel/translations.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTranslator>

namespace panel {

void installTranslations(QCoreApplication *app)
{
    auto *toolkit = new QTranslator(app);
    if (toolkit->load(QStringLiteral(":/image/qt_zh_CN.qm")))
        app->installTranslator(toolkit);
    else
        qWarning("translations: the toolkit's Chinese catalogue is missing from the bundle");
}

} // namespace panel
