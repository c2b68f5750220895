#include "panel/valuelabel.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QRawFont>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace dvs {

namespace {

// Bounds the kept hints; readings come back to far fewer texts than this.
const int kMaxKeptTexts = 1024;
// Bounds the kept layouts (a few kilobytes each): a reading's shapes (its
// texts with their digits as zeros) stay; far fewer than this in practice.
const int kMaxLaidOutTexts = 64;

// What stands next to a digit in a reading's text ("-1.5e+06 mA").
const QString kDigits = QStringLiteral("0123456789");
const QString kNeighbours = kDigits + QStringLiteral(".-+e ");

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

bool isNeighbour(QChar c)
{
    return isDigit(c) || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('+') ||
        c == QLatin1Char('e') || c == QLatin1Char(' ');
}

// True when check(pair, zeroed) holds for every pair of a digit and one of
// the neighbours above, in either order (zeroed: the pair with its digit as
// a zero). Worked out once per font for all labels.
template<typename Check> bool everyDigitPair(QHash<QString, bool> &known, const QFont &font, Check check)
{
    const QString fontKey = font.key() + QLatin1Char('/') + QString::number(QFontInfo(font).pixelSize());
    const auto found = known.constFind(fontKey);
    if (found != known.constEnd())
        return *found;
    bool holds = true;
    for (const QChar digit : kDigits) {
        for (const QChar next : kNeighbours) {
            holds = holds && check(QString(digit) + next, QLatin1Char('0') + QString(next)) &&
                check(QString(next) + digit, QString(next) + QLatin1Char('0'));
        }
    }
    known.insert(fontKey, holds);
    return holds;
}

// True when swapping one digit for another, between the neighbours above,
// never changes a text's width in this font: each pair of a digit and a
// neighbour is as wide as the same pair with a zero (the digits share one
// advance and none is kerned apart).
bool digitsAlike(const QFont &font)
{
    static QHash<QString, bool> known;
    const QFontMetricsF metrics(font);
    return everyDigitPair(known, font, [&metrics](const QString &pair, const QString &zeroed) {
        return metrics.horizontalAdvance(pair) == metrics.horizontalAdvance(zeroed);
    });
}

// The glyphs of a text on one line, placed as QStaticText places them (the
// line's top at 0, its leading included).
QList<QGlyphRun> glyphRuns(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLeadingIncluded(true);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    return layout.glyphRuns();
}

// True when a digit beside any of the neighbours above is drawn as that
// digit's own glyph beside the neighbour's (no ligature or contextual form
// among them), so that a text's digits can be swapped glyph for glyph.
bool digitGlyphsSwap(const QFont &font)
{
    static QHash<QString, bool> known;
    return everyDigitPair(known, font, [&font](const QString &pair, const QString &) {
        const QList<QGlyphRun> runs = glyphRuns(pair, font);
        return runs.size() == 1 && runs.first().glyphIndexes() == runs.first().rawFont().glyphIndexesForString(pair);
    });
}

} // namespace

ValueLabel::ValueLabel(QWidget *parent)
    : QLabel(parent)
    , m_backdrop(this)
{ }

void ValueLabel::setReading(const QString &text)
{
    if (text == this->text())
        return;
    setText(text);
    m_backdrop.cover();
}

bool ValueLabel::event(QEvent *event)
{
    if (Backdrop::changesBeneath(event->type()))
        m_backdrop.forget();
    return QLabel::event(event);
}

QSize ValueLabel::sizeHint() const { return hints().preferred; }

QSize ValueLabel::minimumSizeHint() const { return hints().minimum; }

ValueLabel::Hints ValueLabel::hints() const
{
    // Polishing (the style sheet) settles the font and frame first, as QLabel does.
    ensurePolished();
    const Measure now = measure();
    if (!(now == m_measuredWith)) {
        m_hints.clear();
        m_lastText.reset();
        m_measuredWith = now;
        m_digitsAlike = digitsAlike(now.font);
    }
    // The layout asks for both hints in turn: the second question is the first's text.
    const QString shown = text();
    if (m_lastText && *m_lastText == shown)
        return m_lastHints;
    const QString textKey = key(shown, m_digitsAlike);
    auto found = m_hints.constFind(textKey);
    if (found == m_hints.constEnd()) {
        if (m_hints.size() >= kMaxKeptTexts)
            m_hints.clear();
        found = m_hints.insert(textKey, {QLabel::sizeHint(), QLabel::minimumSizeHint()});
    }
    m_lastText = shown;
    m_lastHints = *found;
    return m_lastHints;
}

// The text with its digits as zeros where the font draws all digits alike
// (and the text is plain: in rich text a digit may stand in markup).
QString ValueLabel::key(const QString &text, bool digitsAlike) const
{
    const bool plain = textFormat() == Qt::PlainText || (textFormat() == Qt::AutoText && !Qt::mightBeRichText(text));
    if (!digitsAlike || !plain)
        return text;
    QString key = text;
    for (int i = 0; i < key.size(); ++i) {
        if (!isDigit(key.at(i)))
            continue;
        // Only the neighbours checked for the font may stand beside a digit.
        if ((i > 0 && !isNeighbour(key.at(i - 1))) || (i + 1 < key.size() && !isNeighbour(key.at(i + 1))))
            return text;
        key[i] = QLatin1Char('0');
    }
    return key;
}

// A reading is plain text on one line: painted as QLabel paints it (frame,
// then the text in the foreground colour, aligned in the contents), from a
// layout kept per shape instead of laying the text out again for each
// picture: a reading's new value is its shape's glyphs with its own digits.
// Anything else a label can show is QLabel's own business.
void ValueLabel::paintEvent(QPaintEvent *event)
{
    const bool fillBeneath = m_backdrop.takeCover();
    if (!fillBeneath)
        m_backdrop.keep(event->region());
    const QString shown = text();
    const bool plain = textFormat() == Qt::PlainText || (textFormat() == Qt::AutoText && !Qt::mightBeRichText(shown));
    if (!plain || wordWrap() || indent() > 0 || margin() != 0 || frameWidth() != 0 || !isEnabled() ||
        layoutDirection() != Qt::LeftToRight || shown.isEmpty() || shown.contains(QLatin1Char('&')) ||
        shown.contains(QLatin1Char('\n')) || shown.contains(QLatin1Char('\t'))) {
        if (fillBeneath) {
            QPainter painter(this);
            m_backdrop.fill(painter, event->region());
        }
        QLabel::paintEvent(event);
        return;
    }
    const Shape &found = shape(shown);
    QPainter painter(this);
    if (fillBeneath)
        m_backdrop.fill(painter, event->region());
    // Without a frame's shape or width the style draws no frame (a style
    // sheet's border would have given the label a frame width).
    if (frameShape() != QFrame::NoFrame)
        drawFrame(&painter);
    const QRect area = contentsRect();
    const QFontMetricsF metrics(font());
    const qreal height = metrics.ascent() + metrics.descent();
    const QSizeF size(found.laidOut.size().width(), height);
    const Qt::Alignment align = QStyle::visualAlignment(Qt::LeftToRight, alignment());
    qreal x = area.x(), y = area.y();
    if (align & Qt::AlignRight)
        x += area.width() - size.width();
    else if (align & Qt::AlignHCenter)
        x += (area.width() - size.width()) / 2;
    if (align & Qt::AlignBottom)
        y += area.height() - size.height();
    else if (align & Qt::AlignVCenter)
        y += (area.height() - size.height()) / 2;
    painter.setPen(QPen(palette().brush(foregroundRole()), painter.pen().widthF()));
    if (found.laidOut.text() == shown || !drawDigits(painter, QPointF(x, y), found, shown))
        painter.drawStaticText(QPointF(x, y), found.laidOut);
}

// The text's shape, laid out at its first use: for a reading, the text with
// its digits as zeros, where the font draws digits alike and swapping one
// digit for another in a text changes nothing but that digit's glyph.
const ValueLabel::Shape &ValueLabel::shape(const QString &shown)
{
    if (!m_laidOutFont || !(*m_laidOutFont == font()) || m_laidOut.size() >= kMaxLaidOutTexts) {
        m_laidOut.clear();
        m_laidOutFont = font();
        m_laidOutDigitsAlike = digitsAlike(font()) && digitGlyphsSwap(font());
    }
    const QString shapeKey = key(shown, m_laidOutDigitsAlike);
    auto found = m_laidOut.find(shapeKey);
    if (found != m_laidOut.end())
        return *found;
    Shape laid;
    laid.laidOut = QStaticText(shapeKey);
    laid.laidOut.setTextFormat(Qt::PlainText);
    laid.laidOut.setPerformanceHint(QStaticText::AggressiveCaching);
    laid.laidOut.prepare(QTransform(), font());
    if (m_laidOutDigitsAlike && std::any_of(shown.begin(), shown.end(), isDigit)) {
        laid.runs = glyphRuns(shapeKey, font());
        for (const QGlyphRun &run : qAsConst(laid.runs))
            laid.digitGlyphs.append(run.rawFont().glyphIndexesForString(kDigits));
    }
    return *m_laidOut.insert(shapeKey, laid);
}

// Draws a reading from its shape with its own digits in the zeros' places;
// false where the text is its shape (no digit, or a font that does not draw
// digits alike), and the shape's laid-out text is the picture.
bool ValueLabel::drawDigits(QPainter &painter, const QPointF &origin, const Shape &shape, const QString &shown) const
{
    if (shape.runs.isEmpty())
        return false;
    QList<QGlyphRun> runs = shape.runs;
    int next = 0; // the next character of the text that may be a digit
    for (int r = 0; r < runs.size(); ++r) {
        const QVector<quint32> &digits = shape.digitGlyphs.at(r);
        if (digits.size() != 10)
            return false;
        QVector<quint32> glyphs = runs.at(r).glyphIndexes();
        for (quint32 &glyph : glyphs) {
            if (glyph != digits.at(0))
                continue;
            while (next < shown.size() && !isDigit(shown.at(next)))
                ++next;
            if (next == shown.size())
                return false;
            glyph = digits.at(shown.at(next++).digitValue());
        }
        runs[r].setGlyphIndexes(glyphs);
    }
    while (next < shown.size() && !isDigit(shown.at(next)))
        ++next;
    if (next != shown.size())
        return false; // a digit without its zero: not the shape's text after all
    for (const QGlyphRun &run : qAsConst(runs))
        painter.drawGlyphRun(origin, run);
    return true;
}

ValueLabel::Measure ValueLabel::measure() const
{
    return {font(), contentsMargins(), frameWidth(), margin(), indent(), alignment(), wordWrap(), textFormat(),
        minimumSize(), sizePolicy()};
}

bool ValueLabel::Measure::operator==(const Measure &other) const
{
    return font == other.font && contents == other.contents && frameWidth == other.frameWidth &&
        margin == other.margin && indent == other.indent && alignment == other.alignment &&
        wordWrap == other.wordWrap && format == other.format && minimumSize == other.minimumSize &&
        policy == other.policy;
}

} // namespace dvs

#include "moc_valuelabel.cpp"
