#include "panel/valuelabel.h"

namespace {

// A reading shows a few hundred texts at most in the usual run of a module;
// the bound only keeps a drifting value from growing the table for ever.
const int kMaxKeptTexts = 1024;

} // namespace

ValueLabel::ValueLabel(QWidget *parent)
    : QLabel(parent)
{ }

QSize ValueLabel::sizeHint() const { return hints().preferred; }

QSize ValueLabel::minimumSizeHint() const { return hints().minimum; }

const ValueLabel::Hints &ValueLabel::hints() const
{
    // Polishing (the style sheet) settles the font and frame first, as QLabel does.
    ensurePolished();
    const Measure now = measure();
    if (!(now == m_measuredWith)) {
        m_hints.clear();
        m_measuredWith = now;
    }
    auto found = m_hints.constFind(text());
    if (found != m_hints.constEnd())
        return *found;
    if (m_hints.size() >= kMaxKeptTexts)
        m_hints.clear();
    return *m_hints.insert(text(), {QLabel::sizeHint(), QLabel::minimumSizeHint()});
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
