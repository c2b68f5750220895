#pragma once

#include <QString>

class QTextEdit;

namespace dvs {

// Makes `text` the log box's only text, as QTextEdit::setPlainText does for
// the operator (one plain paragraph, no undo history, cursor and view at the
// top), at a fraction of its cost.
void replaceLogText(QTextEdit *log, const QString &text);

} // namespace dvs
