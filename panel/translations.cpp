/*
 * Picks the window's language from a command-line option or, failing that, the system's interface
 * language, then loads the matching translation catalogues from the bundled resources into the
 * application. The chosen language is passed to installTranslations, which uses it to pick
 * catalogues. A catalogue that fails to load only logs a warning.
 */
#include "panel/translations.h"

#include <QCoreApplication>
#include <QDebug>
#include <QStringList>
#include <QTranslator>

namespace dvs {

bool chooseLanguage(const QString &option, const QLocale &system, Language *out)
{
    if (option == QLatin1String("en") || option == QLatin1String("zh")) {
        *out = option == QLatin1String("en") ? Language::English : Language::Chinese;
        return true;
    }
    const QStringList languages = system.uiLanguages();
    // With no interface languages listed, the locale itself decides; a first entry such as "en-GB"
    // gives English, anything else Chinese.
    const QLocale first = languages.isEmpty() ? system : QLocale(languages.first());
    *out = first.language() == QLocale::English ? Language::English : Language::Chinese;
    // An unknown option such as "fr" still writes the system's choice but reports false.
    return option.isEmpty();
}

void installTranslations(QCoreApplication *app, Language language)
{
    const bool english = language == Language::English;
    // Parented to the application, so the translator lives as long as it does.
    auto *translator = new QTranslator(app);
    if (translator->load(english ? QStringLiteral(":/i18n/dvs-panel_en.qm") : QStringLiteral(":/image/qt_zh_CN.qm")))
        app->installTranslator(translator);
    else if (english)
        qWarning("translations: the panel's English catalogue is missing from the bundle");
    else
        qWarning("translations: the toolkit's Chinese catalogue is missing from the bundle");
    if (english)
        return;
    // The limits file's texts are English at their source (dvs-ctl's and the
    // bridge's language): the Chinese window has its own words for them.
    auto *limits = new QTranslator(app);
    // Installed after the toolkit's catalogue, so it is searched before it.
    if (limits->load(QStringLiteral(":/i18n/dvs-limits_zh_CN.qm")))
        app->installTranslator(limits);
    else
        qWarning("translations: the limits file's Chinese catalogue is missing from the bundle");
}

} // namespace dvs
