#include "panel/valuelabel.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>

namespace dvs {

namespace {

// Bounds the kept hints; readings come back to far fewer texts than this.
const int kMaxKeptTexts = 1024;
// Bounds the kept layouts (about a kilobyte each): a reading's recent texts
// stay, about a megabyte for the window's nineteen at most.
const int kMaxLaidOutTexts = 64;

// What stands next to a digit in a reading's text ("-1.5e+06 mA").
const QString kDigits = QStringLiteral("0123456789");
const QString kNeighbours = kDigits + QStringLiteral(".-+e ");

// True when swapping one digit for another, between the neighbours above,
// never changes a text's width in this font: each pair of a digit and a
// neighbour is as wide as the same pair with a zero (the digits share one
// advance and none is kerned apart). Measured once per font for all labels.
bool digitsAlike(const QFont &font)
{
    static QHash<QString, bool> known;
    const QString fontKey = font.key() + QLatin1Char('/') + QString::number(QFontInfo(font).pixelSize());
    const auto found = known.constFind(fontKey);
    if (found != known.constEnd())
        return *found;
    const QFontMetricsF metrics(font);
    bool alike = true;
    for (const QChar digit : kDigits) {
        for (const QChar next : kNeighbours) {
            const QString pair = QString(digit) + next;
            const QString reversed = QString(next) + digit;
            alike = alike &&
                metrics.horizontalAdvance(pair) == metrics.horizontalAdvance(QLatin1Char('0') + QString(next)) &&
                metrics.horizontalAdvance(reversed) == metrics.horizontalAdvance(QString(next) + QLatin1Char('0'));
        }
    }
    known.insert(fontKey, alike);
    return alike;
}

} // namespace

ValueLabel::ValueLabel(QWidget *parent)
    : QLabel(parent)
{ }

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
    const QString textKey = key(shown);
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
QString ValueLabel::key(const QString &text) const
{
    const bool plain = textFormat() == Qt::PlainText || (textFormat() == Qt::AutoText && !Qt::mightBeRichText(text));
    if (!m_digitsAlike || !plain)
        return text;
    QString key = text;
    for (int i = 0; i < key.size(); ++i) {
        if (!kDigits.contains(key.at(i)))
            continue;
        // Only the neighbours checked for the font may stand beside a digit.
        if ((i > 0 && !kNeighbours.contains(key.at(i - 1))) ||
            (i + 1 < key.size() && !kNeighbours.contains(key.at(i + 1))))
            return text;
        key[i] = QLatin1Char('0');
    }
    return key;
}

// A reading is plain text on one line: painted as QLabel paints it (frame,
// then the text in the foreground colour, aligned in the contents), from a
// layout kept per text instead of laying the text out again for each
// picture. Anything else a label can show is QLabel's own business.
void ValueLabel::paintEvent(QPaintEvent *event)
{
    const QString shown = text();
    const bool plain = textFormat() == Qt::PlainText || (textFormat() == Qt::AutoText && !Qt::mightBeRichText(shown));
    if (!plain || wordWrap() || indent() > 0 || margin() != 0 || frameWidth() != 0 || !isEnabled() ||
        layoutDirection() != Qt::LeftToRight || shown.isEmpty() || shown.contains(QLatin1Char('&')) ||
        shown.contains(QLatin1Char('\n')) || shown.contains(QLatin1Char('\t'))) {
        QLabel::paintEvent(event);
        return;
    }
    if (!(m_laidOutFont == font()) || m_laidOut.size() >= kMaxLaidOutTexts) {
        m_laidOut.clear();
        m_laidOutFont = font();
    }
    auto found = m_laidOut.find(shown);
    if (found == m_laidOut.end()) {
        QStaticText laidOut(shown);
        laidOut.setTextFormat(Qt::PlainText);
        laidOut.setPerformanceHint(QStaticText::AggressiveCaching);
        laidOut.prepare(QTransform(), font());
        found = m_laidOut.insert(shown, laidOut);
    }
    QPainter painter(this);
    drawFrame(&painter);
    const QRect area = contentsRect();
    const QFontMetricsF metrics(font());
    const qreal height = metrics.ascent() + metrics.descent();
    const QSizeF size(found->size().width(), height);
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
    painter.drawStaticText(QPointF(x, y), *found);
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
