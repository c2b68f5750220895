#include "uikit/appsetup.h"

#include <QApplication>
#include <QFont>
#include <QTranslator>

#include "uikit/appvalues.h"

namespace App {

void setupApplication()
{
    // The translator is installed even when the file cannot be loaded: it then
    // translates nothing and the toolkit's dialogs keep their built-in language.
    auto *translator = new QTranslator(qApp);
    if (!translator->load(QStringLiteral(":/image/qt_zh_CN.qm"))) {
        // Not reported: a missing translation only leaves texts untranslated.
    }
    QCoreApplication::installTranslator(translator);

    QApplication::setFont(QFont(appFontName, appFontSize));

    appPath = QCoreApplication::applicationDirPath();
}

} // namespace App
