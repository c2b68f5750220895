// The lines the panel writes for every frame (two readings of each status
// frame, the hex of each parameter frame): at the line's rate some 9 KB/s,
// too much for a desktop session's log. They go to a logging category that
// is off unless asked for, with --verbose or
// QT_LOGGING_RULES="dvs.panel.frames.debug=true".
#pragma once

#include <QLoggingCategory>

namespace dvs {

Q_DECLARE_LOGGING_CATEGORY(lcFrames)

// The rule that turns the lines on, as --verbose does.
inline constexpr char kFrameLinesRule[] = "dvs.panel.frames.debug=true";
void showFrameLines();

} // namespace dvs
