#include "panel/fontsubstitutes.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QStringList>

#include <initializer_list>

namespace dvs {

namespace {

QString firstInstalled(const QFontDatabase &database, std::initializer_list<const char *> families)
{
    for (const char *family : families) {
        if (database.hasFamily(QLatin1String(family)))
            return QLatin1String(family);
    }
    return QString();
}

} // namespace

void substituteMissingWindowsFonts()
{
    const QStringList windowsNames {QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei")};
    const QFontDatabase database;
    for (const QString &name : windowsNames) {
        if (database.hasFamily(name))
            return;
    }
    const QString latin = firstInstalled(database, {"DejaVu Sans", "Liberation Sans", "Noto Sans"});
    if (latin.isEmpty())
        return;
    QStringList standIns {latin};
    // WenQuanYi's own "℃" is empty; the Latin font before it draws that one.
    const QString chinese = firstInstalled(database, {"WenQuanYi Micro Hei", "Noto Sans CJK SC"});
    if (!chinese.isEmpty())
        standIns << chinese;
    for (const QString &name : windowsNames)
        QFont::insertSubstitutions(name, standIns);
    // The rest of the window (buttons, boxes, the chart's titles) writes in
    // the platform's font, whose fallbacks fontconfig also picks by the
    // locale: the same stand-ins go behind it, "℃" before the Chinese text.
    QFont font = QApplication::font();
    if (font.families().contains(latin))
        return;
    font.setFamilies(QStringList {font.family()} + standIns);
    QApplication::setFont(font);
}

} // namespace dvs
