#pragma once

#include <QString>

namespace dvs {

// Dresses the whole application in a theme of the bundle (e.g.
// ":/qss/black.css"): its style sheet, read as UTF-8 so that the label rule's
// Chinese font family name survives, and the palette built from the colour it
// names in characters 20 to 26, right behind "QPalette{background:".
// False, changing nothing, when the theme cannot be opened.
bool applyApplicationTheme(const QString &path);

} // namespace dvs
