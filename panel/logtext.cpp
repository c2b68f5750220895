#include "panel/logtext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>

#include <QAbstractTextDocumentLayout>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QRawFont>
#include <QtMath>
#include <QGlyphRun>
#include <QPaintEvent>
#include <QPainter>
#include <QTextFrame>
#include <QRegion>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QVarLengthArray>

namespace dvs {

namespace {

const QString kHexDigits = QStringLiteral("0123456789abcdef");
const int kHexDigitCount = 16;
// The layout places glyphs in 64ths of a pixel.
const int kPenSteps = 64;
// Changed digits this many advances apart or closer are repainted as one
// rectangle, the unchanged digits between them included: the backgrounds
// beneath (the style sheets' rounded borders and fills) are drawn once per
// rectangle, and cost more than the few glyphs drawn again.
const int kMergedGapCells = 1;

int digitValue(QChar digit) { return digit <= QLatin1Char('9') ? digit.unicode() - '0' : digit.unicode() - 'a' + 10; }

// How a font draws lowercase hex. `alike` when every pair of digits is as
// wide as "00" (one advance for all sixteen, none kerned against another),
// so that any two hex texts of one length are laid out alike, line breaks
// and glyph positions included, and no digit's ink reaches past the cells
// beside its own. `ink` holds, for each digit, the pixels its glyph may
// cover, from the pixel its pen stands in (the column of the pen's x, the
// row of the baseline): measured by drawing it at every position within
// that pixel, a row of slack above and below.
struct HexCells {
    bool alike = false;
    qreal advance = 0;
    std::array<quint32, kHexDigitCount> glyphs {};
    std::array<QRect, kHexDigitCount> ink;
    int inkTop = 0; // the rows any digit's ink may cover, from the baseline's row
    int inkBottom = 0;
};

// Each digit drawn at every 64th of a pixel, one position a strip of the
// canvas, each strip a line high twice over and three advances wide, the
// pen a line from its top and an advance from its left. Empty when a
// digit's ink reaches a strip's edge: it may reach further than measured.
std::array<QRect, kHexDigitCount> measuredInk(const QFont &font, const QRawFont &raw, const HexCells &cells)
{
    const qreal advance = cells.advance;
    const int lineHeight = QFontMetrics(font).height();
    const QSize strip(3 * qCeil(advance) + 2, 2 * lineHeight);
    const QPoint pen(qCeil(advance) + 1, lineHeight);
    QImage canvas(strip.width(), strip.height() * kPenSteps, QImage::Format_ARGB32_Premultiplied);
    QVector<QPointF> positions;
    for (int step = 0; step < kPenSteps; ++step)
        positions.append(QPointF(pen.x() + qreal(step) / kPenSteps, pen.y() + step * strip.height()));
    std::array<QRect, kHexDigitCount> ink;
    for (int digit = 0; digit < kHexDigitCount; ++digit) {
        canvas.fill(Qt::transparent);
        {
            QPainter painter(&canvas);
            QGlyphRun run;
            run.setRawFont(raw);
            run.setGlyphIndexes(QVector<quint32>(kPenSteps, cells.glyphs[size_t(digit)]));
            run.setPositions(positions);
            painter.setPen(Qt::black);
            painter.drawGlyphRun(QPointF(), run);
        }
        int left = strip.width(), right = -1, top = strip.height(), bottom = -1;
        const int width = canvas.width();
        const int height = canvas.height();
        for (int y = 0; y < height; ++y) {
            const auto *pixels = reinterpret_cast<const QRgb *>(canvas.constScanLine(y));
            const int row = y % strip.height();
            for (int x = 0; x < width; ++x) {
                if (qAlpha(pixels[x]) != 0) {
                    left = qMin(left, x);
                    right = qMax(right, x);
                    top = qMin(top, row);
                    bottom = qMax(bottom, row);
                }
            }
        }
        if (right >= left && left > 0 && right < strip.width() - 1 && top > 0 && bottom < strip.height() - 1)
            ink[size_t(digit)] = QRect(QPoint(left, top - 1) - pen, QPoint(right, bottom + 1) - pen);
    }
    return ink;
}

const HexCells &hexCells(const QFont &font)
{
    static std::map<QString, HexCells> known; // its entries stay where they are
    // Never destroyed: a font (and its engine) must not be let go after the application.
    static auto *lastFont = new QFont;
    static const HexCells *last = nullptr;
    if (last && font == *lastFont)
        return *last;
    const QString fontKey = font.key() + QLatin1Char('/') + QString::number(QFontInfo(font).pixelSize());
    auto found = known.find(fontKey);
    if (found == known.end()) {
        const QFontMetricsF metrics(font);
        HexCells cells;
        cells.alike = true;
        const qreal pairWidth = metrics.horizontalAdvance(QStringLiteral("00"));
        cells.advance = metrics.horizontalAdvance(QLatin1Char('0'));
        for (const QChar first : kHexDigits) {
            for (const QChar second : kHexDigits)
                cells.alike = cells.alike && metrics.horizontalAdvance(QString(first) + second) == pairWidth;
        }
        const QRawFont raw = QRawFont::fromFont(font);
        const QVector<quint32> glyphs = raw.glyphIndexesForString(kHexDigits);
        for (int digit = 0; digit < kHexDigitCount; ++digit) {
            cells.glyphs[size_t(digit)] = digit < glyphs.size() ? glyphs.at(digit) : 0;
            cells.alike = cells.alike && cells.glyphs[size_t(digit)] != 0;
        }
        cells.ink = measuredInk(font, raw, cells);
        for (const QRect &ink : cells.ink) {
            cells.alike =
                cells.alike && !ink.isEmpty() && ink.left() > -cells.advance && ink.right() < 2 * cells.advance - 1;
            cells.inkTop = qMin(cells.inkTop, ink.top());
            cells.inkBottom = qMax(cells.inkBottom, ink.bottom());
        }
        found = known.emplace(fontKey, cells).first;
    }
    *lastFont = font;
    last = &found->second;
    return *last;
}

// The pixels a digit's glyph may cover with its pen at `pen`.
QRect inkAt(const HexCells &cells, QChar digit, const QPointF &pen)
{
    return cells.ink[size_t(digitValue(digit))].translated(qFloor(pen.x()), qRound(pen.y()));
}

bool isLowerHex(const QString &text)
{
    for (const QChar c : text) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    }
    return true;
}

// The box as the last replacement left it, untouched since: one plain
// paragraph of lowercase hex in one format, the cursor and view at the top.
bool showsPlainHex(const QTextEdit *log, const QTextCharFormat &format, int length)
{
    const QTextDocument *document = log->document();
    const QTextCursor shown = log->textCursor();
    if (!log->isLeftToRight() || shown.position() != 0 || shown.hasSelection() || document->blockCount() != 1 ||
        log->verticalScrollBar()->value() != 0 || log->horizontalScrollBar()->value() != 0 ||
        !log->extraSelections().isEmpty())
        return false;
    const QTextBlock block = document->firstBlock();
    if (block.length() != length + 1 || block.blockFormat() != QTextBlockFormat() || !block.layout() ||
        block.layout()->lineCount() == 0)
        return false;
    QTextBlock::iterator fragments = block.begin();
    if (fragments.atEnd() || fragments.fragment().charFormat() != format)
        return false;
    ++fragments;
    return fragments.atEnd() && isLowerHex(block.text());
}

// Replaces the characters of the same-length `text` that differ, and asks
// the view to repaint only their cells: the other characters keep their
// glyphs at their places, and their pixels are already right.
void replaceChangedDigits(QTextEdit *log, const QString &text, const QTextCharFormat &format, const HexCells &cells)
{
    QTextDocument *document = log->document();
    const QString old = document->firstBlock().text();
    int first = 0;
    while (first < text.size() && old.at(first) == text.at(first))
        ++first;
    if (first == text.size())
        return;
    int last = text.size() - 1;
    while (old.at(last) == text.at(last))
        --last;

    // Laid out alike, so the line ranges now stand for the new text too.
    const QTextLayout *layout = document->firstBlock().layout();
    const QPointF origin = layout->position();
    QVarLengthArray<int, 16> lineStarts;
    QRegion changed;
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        lineStarts.append(line.textStart());
        const int lineEnd = line.textStart() + line.textLength();
        // Every digit one advance wide: the pens follow from the line's start.
        const QPointF lineStart(origin.x() + line.naturalTextRect().left(), origin.y() + line.y() + line.ascent());
        // One rectangle for changed digits close together, as high as any
        // digit's ink: the region then has one band a line, a few rectangles wide.
        QRect pending;
        for (int at = qMax(first, line.textStart()); at <= last && at < lineEnd; ++at) {
            if (old.at(at) == text.at(at))
                continue;
            const QPointF pen = lineStart + QPointF((at - line.textStart()) * cells.advance, 0);
            QRect ink = inkAt(cells, old.at(at), pen) | inkAt(cells, text.at(at), pen);
            ink.setTop(qRound(pen.y()) + cells.inkTop);
            ink.setBottom(qRound(pen.y()) + cells.inkBottom);
            if (!pending.isNull() && ink.left() - pending.right() - 1 <= kMergedGapCells * cells.advance) {
                pending |= ink;
            } else {
                changed += pending;
                pending = ink;
            }
        }
        changed += pending;
    }

    const QSizeF size = document->documentLayout()->documentSize();
    {
        // The layout would ask the view to repaint the whole paragraph.
        const QSignalBlocker quiet(document->documentLayout());
        QTextCursor cursor(document);
        cursor.beginEditBlock();
        // Behind the old characters, then they go: a cursor before them stays.
        cursor.setPosition(last + 1);
        cursor.insertText(text.mid(first, last + 1 - first), format);
        cursor.setPosition(first);
        cursor.setPosition(last + 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.endEditBlock();
    }
    const QTextLayout *laidOut = document->firstBlock().layout();
    bool alike = laidOut->lineCount() == lineStarts.size() && document->documentLayout()->documentSize() == size;
    for (int i = 0; alike && i < lineStarts.size(); ++i)
        alike = laidOut->lineAt(i).textStart() == lineStarts.at(i);
    if (!alike) {
        // Not laid out alike after all: what the layout said goes out now.
        emit document->documentLayout()->documentSizeChanged(document->documentLayout()->documentSize());
        log->viewport()->update();
        return;
    }
    if (auto *edit = qobject_cast<LogEdit *>(log))
        edit->repaintCells(changed);
    else
        log->viewport()->update();
}

} // namespace

// setPlainText clears the document, which lays it out empty and then again
// full, and each of those layouts resizes the style-sheet-styled scroll area.
// Replacing the text in one edit lays it out once, at an unchanged size, and
// a cursor already at the start stays there, so the view need not be moved.
// A frame replacing one of its length (the status frames at the line's rate)
// changes only the characters that differ, and only their cells are painted again.
void replaceLogText(QTextEdit *log, const QString &text)
{
    QTextDocument *document = log->document();
    // setPlainText writes in the format at the operator's cursor and leaves one plain paragraph.
    const QTextCharFormat format = log->textCursor().charFormat();
    document->setUndoRedoEnabled(false); // drops the history, as setPlainText does
    if (showsPlainHex(log, format, text.size()) && isLowerHex(text)) {
        const HexCells &cells = hexCells(format.font().resolve(document->defaultFont()));
        if (cells.alike) {
            replaceChangedDigits(log, text, format, cells);
            document->setUndoRedoEnabled(true);
            document->setModified(false);
            return;
        }
    }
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

LogEdit::LogEdit(QWidget *parent)
    : QTextEdit(parent)
    , m_backdrop(viewport())
{ }

void LogEdit::repaintCells(const QRegion &cells)
{
    m_cells += cells;
    // Only for this picture: anything else is painted as before.
    m_backdrop.cover();
    viewport()->update(cells);
}

// Drawn by QTextEdit but for a picture of only the cells asked for, while
// the box shows nothing but its hex (no text cursor, selection, decoration
// or background of the text's own).
void LogEdit::paintEvent(QPaintEvent *event)
{
    const QRegion cells = std::exchange(m_cells, QRegion());
    const bool fillBeneath = m_backdrop.takeCover();
    if (!cells.isEmpty() && (event->region() - cells).isEmpty() && paintDigits(event->region(), fillBeneath))
        return;
    if (fillBeneath) {
        // Nothing was painted beneath this picture: its colour first.
        QPainter painter(viewport());
        m_backdrop.fill(painter, event->region());
    } else {
        m_backdrop.keep(event->region());
    }
    QTextEdit::paintEvent(event);
}

// The box's changes and its view's alike may change what lies beneath the text.
bool LogEdit::event(QEvent *event)
{
    if (Backdrop::changesBeneath(event->type()))
        m_backdrop.forget();
    return QTextEdit::event(event);
}

bool LogEdit::viewportEvent(QEvent *event)
{
    if (Backdrop::changesBeneath(event->type()))
        m_backdrop.forget();
    return QTextEdit::viewportEvent(event);
}

bool LogEdit::showsOnlyDigits() const
{
    const QTextDocument *document = this->document();
    const QTextFrameFormat frame = document->rootFrame()->frameFormat();
    if (!isEnabled() || hasFocus() || !isLeftToRight() || verticalScrollBar()->value() != 0 ||
        horizontalScrollBar()->value() != 0 || textCursor().hasSelection() || !extraSelections().isEmpty() ||
        document->blockCount() != 1 || frame.hasProperty(QTextFormat::BackgroundBrush) || frame.border() != 0)
        return false;
    const QTextBlock block = document->firstBlock();
    QTextBlock::iterator fragments = block.begin();
    if (block.blockFormat() != QTextBlockFormat() || fragments.atEnd())
        return false;
    const QTextCharFormat format = fragments.fragment().charFormat();
    ++fragments;
    return fragments.atEnd() && !format.hasProperty(QTextFormat::BackgroundBrush) &&
        (!format.hasProperty(QTextFormat::ForegroundBrush) || format.foreground().style() == Qt::SolidPattern) &&
        !format.fontUnderline() && !format.fontOverline() && !format.fontStrikeOut() &&
        format.underlineStyle() == QTextCharFormat::NoUnderline && isLowerHex(block.text()) &&
        hexCells(format.font().resolve(document->defaultFont())).alike;
}

// Each part of the region on its own, clipped to it, with the glyphs that
// may reach into it (those of its cells and their neighbours), in the pen,
// at the positions and in the order in which QTextEdit draws them: the
// glyphs between the parts are left alone instead of being blended and
// clipped away. The parts do not overlap, so every pixel is drawn once.
bool LogEdit::paintDigits(const QRegion &region, bool fillBeneath)
{
    if (!showsOnlyDigits())
        return false;
    const QTextBlock block = document()->firstBlock();
    const QTextLayout *layout = block.layout();
    const QTextCharFormat format = block.begin().fragment().charFormat();
    const QFont font = format.font().resolve(document()->defaultFont());
    const HexCells &cells = hexCells(font);
    if (!m_digitFont.isValid() || font != m_digitFontOf) {
        m_digitFont = QRawFont::fromFont(font);
        m_digitFontOf = font;
    }

    QPainter painter(viewport());
    if (fillBeneath)
        m_backdrop.fill(painter, region);
    painter.setPen(format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color()
                                                                    : palette().color(QPalette::Text));
    const QPointF origin = layout->position();
    const QString text = block.text();
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        // Every digit one glyph one advance wide: the pens follow from the line's start.
        const QPointF lineStart(line.naturalTextRect().left(), line.y() + line.ascent());
        // Each glyph once, in the line's order: those whose ink may fall
        // into a part, found among the cells the part touches and one
        // beside them on each side.
        QVarLengthArray<bool, 128> wanted(line.textLength());
        std::fill(wanted.begin(), wanted.end(), false);
        for (const QRect &part : region) {
            const qreal left = origin.x() + lineStart.x();
            const int from = qMax(0, int(std::floor((part.left() - left) / cells.advance)) - 1);
            const int to = qMin(line.textLength(), int(std::floor((part.right() - left) / cells.advance)) + 2);
            for (int k = from; k < to; ++k) {
                if (!wanted[k] &&
                    inkAt(cells, text.at(line.textStart() + k), origin + lineStart + QPointF(k * cells.advance, 0))
                        .intersects(part))
                    wanted[k] = true;
            }
        }
        QVector<quint32> drawn;
        QVector<QPointF> drawnAt;
        for (int k = 0; k < line.textLength(); ++k) {
            if (wanted[k]) {
                drawn.append(cells.glyphs[size_t(digitValue(text.at(line.textStart() + k)))]);
                drawnAt.append(lineStart + QPointF(k * cells.advance, 0));
            }
        }
        if (drawn.isEmpty())
            continue;
        QGlyphRun run;
        run.setRawFont(m_digitFont);
        run.setGlyphIndexes(drawn);
        run.setPositions(drawnAt);
        painter.drawGlyphRun(origin, run);
    }
    return true;
}

} // namespace dvs

#include "moc_logtext.cpp"
