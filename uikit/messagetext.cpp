#include "uikit/messagetext.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QTextDocumentFragment>

namespace dvs {

namespace {

const char kRichMark[] = "<qt>";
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

// A run that a label could break inside: one with a character after which
// the line-breaking rules allow a break.
bool couldBreakInside(const QString &run)
{
    for (int i = 0; i + 1 < run.size(); ++i) {
        const QChar c = run.at(i);
        if (c == QLatin1Char('-') || c == QLatin1Char('/') || c == QLatin1Char('?') || c == QLatin1Char('!') ||
            c == QChar(0x2010) || c == QChar(0x2013) || c == QChar(0x2014) || c == QLatin1Char('}') ||
            c == QLatin1Char(')') || c == QLatin1Char(']') || c == QChar(0x201D))
            return true;
    }
    return false;
}

} // namespace

QString wrapAtSpaces(const QString &plain)
{
    QString html = QLatin1String(kRichMark);
    bool needed = false;
    int i = 0;
    while (i < plain.size()) {
        const QChar c = plain.at(i);
        if (c == QLatin1Char('\n')) {
            html += QLatin1String("<br>");
            ++i;
        } else if (isRunCharacter(c)) {
            int end = i;
            while (end < plain.size() && isRunCharacter(plain.at(end)))
                ++end;
            const QString run = plain.mid(i, end - i);
            if (couldBreakInside(run)) {
                needed = true;
                html += QLatin1String("<span style=\"white-space:nowrap\">") + run.toHtmlEscaped() +
                    QLatin1String("</span>");
            } else {
                html += run.toHtmlEscaped();
            }
            i = end;
        } else {
            html += QString(c).toHtmlEscaped();
            ++i;
        }
    }
    return needed ? html : plain;
}

QString plainMessage(const QString &shown)
{
    if (!shown.startsWith(QLatin1String(kRichMark)))
        return shown;
    return QTextDocumentFragment::fromHtml(shown).toPlainText();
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
