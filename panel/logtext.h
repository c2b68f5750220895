#pragma once

#include <QFont>
#include <QRawFont>
#include <QRegion>
#include <QString>
#include <QTextEdit>

#include "panel/backdrop.h"

namespace dvs {

// Makes `text` the log box's only text, as QTextEdit::setPlainText does for
// the operator (one plain paragraph, no undo history, cursor and view at the
// top), at a fraction of its cost. A hex text replacing one of its length
// changes only the digits that differ; a LogEdit then paints only their cells.
void replaceLogText(QTextEdit *log, const QString &text);

// The log box: a QTextEdit that repaints the cells of the digits that
// changed by drawing only the glyphs there, the same pixels as QTextEdit's.
class LogEdit : public QTextEdit
{
    Q_OBJECT

public:
    explicit LogEdit(QWidget *parent = nullptr);
    // Paints `cells` (viewport coordinates) again at the next picture.
    void repaintCells(const QRegion &cells);

protected:
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool showsOnlyDigits() const;
    bool paintDigits(const QRegion &region, bool fillBeneath);

    QRegion m_cells;      // asked for since the last picture
    QRawFont m_digitFont; // the glyphs of the digits, in the text's font
    QFont m_digitFontOf;
    // The colour beneath the text, kept from the last whole picture of the
    // view: the changed cells are painted over it.
    Backdrop m_backdrop;
};

} // namespace dvs
