#pragma once

#include <optional>

#include <QGlyphRun>
#include <QHash>
#include <QLabel>
#include <QStaticText>

#include "panel/backdrop.h"

namespace dvs {

// A label of the status group, a reading or the caption beside it: a QLabel
// that keeps the size hints and the laid-out text of the texts it has shown.
// (A caption's text stays, but its pair moves whenever a reading in its
// column changes width, and QLabel would lay the caption out again for each
// such picture.) A QLabel forgets its hints with every new text and
// measures the next one three times over (preferred size, one-line height,
// narrowest width), each a full text layout: with the readings changing on
// every picture, a large share of the window's painting work.
// The hints are QLabel's own, measured once per text. Where the label's font
// draws every digit alike (the same advance, no kerning against a digit, as
// in the usual UI fonts with tabular figures) two readings that differ only
// in their digits take the same room, so they share one measurement; with
// any other font each text is measured on its own. The same holds for
// painting: a reading is laid out once per shape (its digits as zeros) and
// drawn as the shape's glyphs with its own digits in the zeros' places, where
// the font also draws each digit as its own glyph beside its neighbours.
class ValueLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ValueLabel(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Sets the text as setText does; the picture of the new text is painted
    // over the colour kept from beneath the label, where it is one colour:
    // the group box and the window beneath are not painted for it.
    void setReading(const QString &text);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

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

    // A text laid out for painting, for all the texts that differ from it in
    // their digits only where the font draws digits alike (the text with its
    // digits as zeros): its size, and its glyphs, in which a reading's own
    // digits take the zeros' places.
    struct Shape {
        QStaticText laidOut;
        QList<QGlyphRun> runs;
        QVector<QVector<quint32>> digitGlyphs; // per run, the glyphs of "0" to "9"
    };

    Hints hints() const;
    Measure measure() const;
    QString key(const QString &text, bool digitsAlike) const;
    const Shape &shape(const QString &shown);
    bool drawDigits(QPainter &painter, const QPointF &origin, const Shape &shape, const QString &shown) const;

    mutable QHash<QString, Hints> m_hints;
    mutable Measure m_measuredWith;
    mutable bool m_digitsAlike = false;
    mutable std::optional<QString> m_lastText;
    mutable Hints m_lastHints;
    // Each text shown (or its digit shape), laid out once for painting (a
    // reading comes back to the texts it had): in the font they were laid out in.
    QHash<QString, Shape> m_laidOut;
    std::optional<QFont> m_laidOutFont;
    bool m_laidOutDigitsAlike = false;
    Backdrop m_backdrop;
};

} // namespace dvs
