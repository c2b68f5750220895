#pragma once

#include <QChar>
#include <QFont>
#include <QObject>

class QAbstractButton;
class QLabel;

// Shows glyphs of the Font Awesome icon font as the text of labels and buttons.
// One instance per process, created on first use (after the application
// object exists) and kept until the process ends.
class IconHelper : public QObject
{
public:
    static IconHelper *instance();

    explicit IconHelper(QObject *parent = nullptr);

    // Gives the widget the icon font at the application font size and the
    // one-glyph text, e.g. QChar(0xf015) for the house, QChar(0xf00d) for the cross.
    void setIcon(QLabel *label, QChar glyph);
    void setIcon(QAbstractButton *button, QChar glyph);

private:
    void applyFont(QWidget *widget);

    QFont iconFont;
};
