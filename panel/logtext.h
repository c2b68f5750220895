#pragma once

#include <QColor>
#include <QPainter>
#include <QFont>
#include <QPoint>
#include <QRawFont>
#include <QRegion>
#include <QString>
#include <QTextEdit>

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
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool showsOnlyDigits() const;
    bool paintDigits(const QRegion &region, bool fillBeneath);
    QPoint viewportInWindow() const;
    void keepBackdrop(const QRegion &painted);
    void forgetBackdrop();
    void fillBackdrop(QPainter &painter, const QRegion &region) const;

    QRegion m_cells;      // asked for since the last picture
    QRawFont m_digitFont; // the glyphs of the digits, in the text's font
    QFont m_digitFontOf;
    // The one colour that the box and the window beneath paint under the
    // text, seen in the backing store before the last whole picture of the
    // text; valid while nothing that may change it happened since, and the
    // view stayed where it was in the window.
    bool m_backdropKnown = false;
    QColor m_backdrop;
    QRgb m_backdropPixel = 0; // as it stands in the backing store's image
    int m_backdropFormat = 0;
    QPoint m_backdropAt;
};

} // namespace dvs
