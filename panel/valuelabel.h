#pragma once

#include <QHash>
#include <QLabel>

// A value label of the status group: a QLabel that keeps the size hints of
// the texts it has shown. A QLabel forgets its hints with every new text and
// measures the next one three times over (preferred size, one-line height,
// narrowest width), each a full text layout; with a reading changing on
// every picture that was a quarter of the window's painting work. Readings
// come back to the same few texts, so each text is measured once, by QLabel
// itself, and the layout sees exactly the sizes a plain label reports.
class ValueLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ValueLabel(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    struct Hints {
        QSize preferred;
        QSize minimum;
    };
    // What else a QLabel's hints depend on; the kept hints hold while it stays.
    struct Measure {
        QFont font;
        QMargins contents;
        int frameWidth = 0;
        int margin = 0;
        int indent = 0;
        Qt::Alignment alignment;
        bool wordWrap = false;
        Qt::TextFormat format = Qt::AutoText;
        QSize minimumSize;
        QSizePolicy policy;
        bool operator==(const Measure &other) const;
    };

    const Hints &hints() const;
    Measure measure() const;

    mutable QHash<QString, Hints> m_hints;
    mutable Measure m_measuredWith;
};
