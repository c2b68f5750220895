// Text from outside (a payload, a user property, a topic, a reason a
// library gives) made safe for a log line: a control character could
// otherwise end the line and start one of the sender's making, which the
// system journal would show as the program's own.
#pragma once

#include <QString>

namespace dvs {

// Control characters (C0, DEL, C1, and the Unicode line and paragraph
// separators) written as \n, \r, \t or \xHH / \uHHHH; everything else as it is.
QString escapeControls(const QString &text);

// Every message of qDebug(), qInfo(), qWarning() and qCritical() goes through
// escapeControls() before the handler that was installed before this call.
void escapeLogMessages();

} // namespace dvs
