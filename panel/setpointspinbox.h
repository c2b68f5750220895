#pragma once

#include <QSpinBox>

namespace dvs {

// A set-point box that never changes what the operator typed: a plain spin
// box drops a keystroke that would leave its range or is not a digit ("999"
// becomes 99, "12.7" becomes 127) and puts its old value back on leaving,
// so the number sent could differ from the number meant. Here the typed
// text stays until it is taken; a text that is no whole number within the
// range is refused in words. Arrows and the wheel step as in any spin box.
class SetPointSpinBox : public QSpinBox
{
    Q_OBJECT

public:
    explicit SetPointSpinBox(QWidget *parent = nullptr);

    // The value to send, when the text shown is a whole number within the
    // range; otherwise false, and the box is marked with the reason.
    bool takeValue(quint16 *value);
    bool isMarked() const;

    // A value put in from outside (the module's parameter frame). It hides
    // QSpinBox::setValue, which rewrites the text with the editor's signals
    // blocked, so that a refusal's mark goes with the refused text.
    void setValue(int value);

signals:
    // Enter or Return in the box: the operator asks for the value to be sent.
    void submitted();

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void stepBy(int steps) override;

private:
    void mark(const QString &reason);
    void unmark();
    // The mark stays while the text is still refused, and goes as soon as the
    // box holds a valid value, however it came there.
    void unmarkWhenValid();
};

} // namespace dvs
