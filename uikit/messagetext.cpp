#include "uikit/messagetext.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>

namespace dvs {

namespace {

// U+2060 WORD JOINER: no line may break beside it, and it takes no room.
const QChar kWordJoiner(0x2060);
// The reason's label is at least this many average characters wide.
const int kReasonColumns = 60;

// Chinese text may wrap between any two of its characters, as it always has.
bool breaksAnywhere(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) ||
        (u >= 0xFF00 && u <= 0xFFEF) || (u >= 0x3000 && u <= 0x303F);
}

bool isRunCharacter(QChar c) { return !c.isSpace() && !breaksAnywhere(c); }

// A character after which the line-breaking rules allow a break inside a run.
bool breaksAfter(QChar c)
{
    return c == QLatin1Char('-') || c == QLatin1Char('/') || c == QLatin1Char('?') || c == QLatin1Char('!') ||
        c == QChar(0x2010) || c == QChar(0x2013) || c == QChar(0x2014) || c == QLatin1Char('}') ||
        c == QLatin1Char(')') || c == QLatin1Char(']') || c == QChar(0x201D);
}

} // namespace

QString wrapAtSpaces(const QString &plain)
{
    QString shown;
    shown.reserve(plain.size() + plain.size() / 8);
    for (int i = 0; i < plain.size(); ++i) {
        const QChar c = plain.at(i);
        shown += c;
        if (breaksAfter(c) && i + 1 < plain.size() && isRunCharacter(plain.at(i + 1)))
            shown += kWordJoiner;
    }
    return shown;
}

QString plainMessage(const QString &shown)
{
    QString plain = shown;
    return plain.remove(kWordJoiner);
}

void setMessage(QMessageBox *box, const QString &text, const QString &reason)
{
    box->setText(wrapAtSpaces(text));
    box->setInformativeText(wrapAtSpaces(reason));
    // The longer of the two (the reason, where there is one) gets the room.
    const QString &longer = reason.isEmpty() ? text : reason;
    auto *label =
        box->findChild<QLabel *>(QLatin1String(reason.isEmpty() ? "qt_msgbox_label" : "qt_msgbox_informativelabel"));
    if (!label)
        return;
    const QFontMetrics metrics(label->font());
    label->setMinimumWidth(qMin(metrics.averageCharWidth() * kReasonColumns, metrics.horizontalAdvance(longer)));
}

} // namespace dvs
