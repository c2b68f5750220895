#pragma once

#include <QColor>
#include <QString>

namespace dvs {

// The panel's look, process-wide: the stand-ins for the Windows font that its
// style sheet asks for, and the bundle's black theme (without the theme in
// the bundle the toolkit's own look stays). main applies it before it builds
// the window; a test or a benchmark that builds the window and looks at it
// makes the same call.
void applyPanelLook();

// Dresses the whole application in a theme of the bundle (e.g.
// ":/qss/black.css"): its style sheet, read as UTF-8 so that the label rule's
// Chinese font family name survives, and the palette built from the colour
// its QPalette rule names (themePaletteColour). False, changing nothing, when
// the theme cannot be opened.
bool applyApplicationTheme(const QString &path);

// The background colour of the sheet's rule "QPalette{background:...}", a
// rule no widget matches, which names the palette's colour beside the
// style sheet; invalid when the sheet has none.
QColor themePaletteColour(const QString &sheet);

} // namespace dvs
