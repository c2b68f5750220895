#include "panel/setpointspinbox.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolTip>

#include "panel/setpointcheck.h"

namespace dvs {

namespace {

const char kInvalidProperty[] = "invalid";
// Only the colours: the theme's border keeps its width, so the box keeps its
// size. Scoped to the box, so that its tool tip keeps the theme's colours.
const char kInvalidStyle[] = "QAbstractSpinBox { color: rgb(220, 0, 0); border-color: rgb(220, 0, 0); }";

} // namespace

SetPointSpinBox::SetPointSpinBox(QWidget *parent)
    : QSpinBox(parent)
{
    connect(lineEdit(), &QLineEdit::textChanged, this, &SetPointSpinBox::unmarkWhenValid);
    connect(this, QOverload<int>::of(&QSpinBox::valueChanged), this, &SetPointSpinBox::unmarkWhenValid);
}

// Whatever is typed stays, as far as the editor is concerned: only what the
// spin box itself accepts becomes its value while typing; the rest waits for
// takeValue() to be judged.
QValidator::State SetPointSpinBox::validate(QString &input, int &pos) const
{
    const QValidator::State state = QSpinBox::validate(input, pos);
    return state == QValidator::Invalid ? QValidator::Intermediate : state;
}

void SetPointSpinBox::fixup(QString &) const { }

void SetPointSpinBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The spin box would put its old value back over a text it does not accept.
        emit submitted();
        event->accept();
        return;
    }
    QSpinBox::keyPressEvent(event);
}

void SetPointSpinBox::focusOutEvent(QFocusEvent *event)
{
    int pos = 0;
    QString text = this->text();
    if (QSpinBox::validate(text, pos) == QValidator::Acceptable) {
        QSpinBox::focusOutEvent(event);
        return;
    }
    // Leaving the box (for its "确定" button, say) keeps the text as typed.
    lineEdit()->event(event);
    QWidget::focusOutEvent(event);
}

bool SetPointSpinBox::takeValue(quint16 *value)
{
    const dvs::SetPointCheck check = dvs::checkSetPoint(text(), maximum());
    if (!check.ok) {
        mark(check.reason);
        return false;
    }
    setValue(check.value); // "007" shows as 7, as sent
    unmark();
    *value = check.value;
    return true;
}

void SetPointSpinBox::setValue(int value)
{
    QSpinBox::setValue(value);
    unmarkWhenValid();
}

// The arrows, the wheel, Page Up/Down: a refused text the spin box cannot
// step from is put back to its value.
void SetPointSpinBox::stepBy(int steps)
{
    QSpinBox::stepBy(steps);
    unmarkWhenValid();
}

void SetPointSpinBox::unmarkWhenValid()
{
    if (isMarked() && dvs::checkSetPoint(text(), maximum()).ok)
        unmark();
}

bool SetPointSpinBox::isMarked() const { return property(kInvalidProperty).toBool(); }

void SetPointSpinBox::mark(const QString &reason)
{
    setProperty(kInvalidProperty, true);
    setStyleSheet(QString::fromLatin1(kInvalidStyle));
    setToolTip(reason);
    QToolTip::showText(mapToGlobal(QPoint(0, height())), reason, this);
}

void SetPointSpinBox::unmark()
{
    if (!isMarked())
        return;
    setProperty(kInvalidProperty, false);
    setStyleSheet(QString());
    setToolTip(QString());
    QToolTip::hideText();
}

} // namespace dvs

#include "moc_setpointspinbox.cpp"
