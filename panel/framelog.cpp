#include "panel/framelog.h"

namespace dvs {

// Warnings and above would show; the per-frame lines are debug messages.
Q_LOGGING_CATEGORY(lcFrames, "dvs.panel.frames", QtInfoMsg)

void showFrameLines() { QLoggingCategory::setFilterRules(QString::fromLatin1(kFrameLinesRule)); }

} // namespace dvs
