// The window's style sheet asks for the Windows font "微软雅黑" (Microsoft
// YaHei). Where it is not installed, fontconfig picks by the locale: under
// zh_CN a CJK font whose tall lines grow the window past its opening size
// and leave the log box one line high. Stand-ins named here keep one layout
// under every locale: a Latin font, which also draws "℃", then a CJK font
// with compact lines for the Chinese text, also behind the application font.
#pragma once

namespace dvs {

// Process-wide (font substitutions and the application font); does nothing
// where the Windows font is installed or no Latin stand-in is.
void substituteMissingWindowsFonts();

} // namespace dvs
