#pragma once

#include <QLocale>
#include <QString>

class QCoreApplication;

namespace dvs {

// The panel's texts are written in Chinese; an English catalogue translates
// them. English is spoken where the system's interface language is English,
// Chinese everywhere else (the C locale and an unset one included);
// --lang zh|en decides over the system.
enum class Language { Chinese, English };

// An empty option leaves the choice to the system's first interface language
// (LANGUAGE, LC_ALL, LC_MESSAGES, LANG on Unix; the display language on
// Windows). False, with the system's choice, for an option other than zh or en.
bool chooseLanguage(const QString &option, const QLocale &system, Language *out);

// Loads the translations the program shows its texts in. Chinese: the
// toolkit's own simplified-Chinese catalogue from the bundle, so that its
// standard buttons and dialogs ("确定", "取消") read in Chinese like the rest
// of the window, and the limits file's catalogue (its problems are written in
// English, for dvs-ctl and the bridge). English: the panel's English catalogue from the bundle (the
// toolkit's texts are English already). The translators live as long as the
// application.
void installTranslations(QCoreApplication *app, Language language = Language::Chinese);

} // namespace dvs
