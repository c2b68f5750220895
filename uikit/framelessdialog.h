#pragma once

#include <QPoint>
#include <QSize>

class QAbstractButton;
class QDialog;
class QLabel;

namespace FramelessDialog {

// Glyphs of the icon font on the title bar.
constexpr ushort homeGlyph = 0xf015;
constexpr ushort closeGlyph = 0xf00d;

// Top-left corner that centres a window of the given size on an available
// screen area of the given size. Each half is an integer division, taken
// separately; the area's own origin is not added.
QPoint centredTopLeft(const QSize &available, const QSize &window);

// Turns a dialog whose form is built into one of the kit's frameless dialogs:
// themed frame and dragging (properties "Form" and "CanMove"), window title from
// the title label, no system title bar, the title-bar glyphs, close and Cancel
// closing the dialog, and the dialog centred on the default screen.
void setUp(QDialog *dialog, QLabel *icon, QLabel *title, QAbstractButton *closeButton, QAbstractButton *cancelButton);

} // namespace FramelessDialog
