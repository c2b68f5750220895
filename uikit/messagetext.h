// Message texts that wrap where a reader expects: at spaces and between
// Chinese characters, never inside a path, a command or a word. A label
// wraps plain text at every line-break opportunity, which includes the places
// after "-" and "/": "dvs-ctl" and "/dev/pts/4" came out as "dvs-⏎ctl" and
// "/dev/pts/⏎4".
#pragma once

#include <QString>

class QMessageBox;

namespace dvs {

// The text with each run of characters other than spaces and Chinese ones
// kept on one line: a word joiner (U+2060, invisible) follows every
// character inside a run after which a line could break ("-", "/", ...).
QString wrapAtSpaces(const QString &plain);
// What wrapAtSpaces made, as plain text again.
QString plainMessage(const QString &shown);

// Sets a message box's text and its reason (the informative text) so, and
// gives the reason room: a line of about 60 characters before it wraps.
void setMessage(QMessageBox *box, const QString &text, const QString &reason = QString());

} // namespace dvs
