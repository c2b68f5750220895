#pragma once

#include <QString>

// Values shared by the kit's start routine, settings helpers and icon helper.
// They are namespace-scope objects, so they exist before main runs and are
// released at process exit.
namespace App {

// Directory of the executable, without a trailing separator; empty until
// setupApplication() has run. The settings file lives there.
extern QString appPath;
// Family of the application font set by setupApplication().
extern QString appFontName;
// Point size of the application font and of the icon glyphs.
extern int appFontSize;

} // namespace App
