#include "panel/logtext.h"

#include <QScrollBar>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace dvs {

// setPlainText clears the document, which lays it out empty and then again
// full, and each of those layouts resizes the style-sheet-styled scroll area.
// Replacing the text in one edit lays it out once, at an unchanged size, and
// a cursor already at the start stays there, so the view need not be moved.
void replaceLogText(QTextEdit *log, const QString &text)
{
    QTextDocument *document = log->document();
    // setPlainText writes in the format at the operator's cursor and leaves one plain paragraph.
    const QTextCharFormat format = log->textCursor().charFormat();
    document->setUndoRedoEnabled(false); // drops the history, as setPlainText does
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    const int oldLength = document->characterCount() - 1; // without the closing paragraph mark
    cursor.movePosition(QTextCursor::End);
    // Behind the old text, then the old text goes: a cursor at position 0
    // stays at 0 through both steps.
    cursor.insertText(text, format);
    cursor.setPosition(0);
    cursor.setPosition(oldLength, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.setBlockFormat(QTextBlockFormat());
    cursor.endEditBlock();
    document->setUndoRedoEnabled(true);
    document->setModified(false);

    const QTextCursor shown = log->textCursor();
    if (shown.position() != 0 || shown.hasSelection())
        log->moveCursor(QTextCursor::Start);
    // setPlainText passes through an empty document, which scrolls to the top.
    log->verticalScrollBar()->setValue(0);
    log->horizontalScrollBar()->setValue(0);
}

} // namespace dvs
