#pragma once

#include <QColor>
#include <QEvent>
#include <QPoint>
#include <QRegion>

class QPainter;
class QWidget;

namespace dvs {

// The one colour that a widget's picture lies on (what its window, its
// ancestors and its own background paint beneath it), as seen in the
// window's backing store at the start of a picture of the whole widget.
// While it is known, a picture the widget asks for itself can be painted
// over that colour by the widget (WA_OpaquePaintEvent for that picture),
// so that its ancestors' style-sheet fills and rounded borders, drawn whole
// and clipped, are not painted beneath it. The widget forgets it on any
// change that may alter what lies beneath it or where it stands
// (changesBeneath), and the next picture is painted as before and seen anew.
// A change of an ancestor's style, palette, state or geometry reaches the
// widget as such an event; a sibling beneath it that paints differently
// would not: the window's readings and log overlap no other widget.
class Backdrop
{
public:
    explicit Backdrop(QWidget *widget)
        : m_widget(widget)
    { }

    // True for the events that may change what lies beneath the widget.
    static bool changesBeneath(QEvent::Type type);

    // At the start of a picture of `painted` (the widget's coordinates):
    // keeps the colour beneath when the picture covers the whole widget,
    // goes into the backing store and finds one opaque colour there.
    void keep(const QRegion &painted);
    void forget();
    // The widget's next picture is painted over the kept colour, when known.
    void cover();
    // At the start of a picture: true when it is to be painted over the
    // kept colour (cover() was called), for this picture only.
    bool takeCover();
    // Paints the kept colour over `region`.
    void fill(QPainter &painter, const QRegion &region) const;

private:
    QPoint inWindow() const;

    QWidget *m_widget;
    bool m_known = false;
    quint32 m_pixel = 0; // as it stands in the backing store's image
    int m_format = 0;
    QPoint m_at;
};

} // namespace dvs
