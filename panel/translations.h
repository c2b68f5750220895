#pragma once

class QCoreApplication;

namespace panel {

// Loads the translations the program shows its texts in: the toolkit's own
// simplified-Chinese catalogue from the bundle, so that its standard buttons
// and dialogs ("确定", "取消") read in Chinese like the rest of the window.
// The translators live as long as the application.
void installTranslations(QCoreApplication *app);

} // namespace panel
