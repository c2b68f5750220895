// Draws the bundle's images: the message and button icons of the dialogs,
// the check-box and radio indicators (palette-based PNGs) and the four small
// arrows of spin boxes, combo boxes and scroll bars.
//   gen_bundle images OUTDIR
#include "generators.h"

#include <QColor>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTextStream>

#include <functional>

namespace {

using Drawing = std::function<void(QPainter &, const QSizeF &)>;

// Each picture starts as a transparent, antialiased ARGB canvas. The drawing gets the painter and
// the full size and scales every shape from that size.
QImage draw(int width, int height, const Drawing &paint)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter, QSizeF(width, height));
    return image;
}

// Palette-based copy of an antialiased drawing: colours are rounded to
// coarser steps until at most 256 remain, alpha included.
QImage toIndexed(const QImage &argb)
{
    // Each pass drops one more low bit per channel. Shift 0 keeps exact colours; at shift 3, keep
    // = 0xF8 and the mask is 0xF8F8F8F8, so a channel value of 0x7F becomes 0x78. At shift 7 only
    // one bit per channel is left, so at most 16 colours remain.
    for (int shift = 0; shift < 8; ++shift) {
        const uint keep = (0xFFu << shift) & 0xFFu;
        const uint mask = keep | keep << 8 | keep << 16 | keep << 24;
        QVector<QRgb> table;
        QHash<QRgb, int> index;
        QImage out(argb.size(), QImage::Format_Indexed8);
        // Both loops stop as soon as the table passes 256 entries. That pass is then abandoned and
        // the next, coarser one starts afresh.
        for (int y = 0; y < argb.height() && table.size() <= 256; ++y) {
            const QRgb *row = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
            for (int x = 0; x < argb.width(); ++x) {
                const QRgb colour = row[x] & mask;
                auto it = index.constFind(colour);
                if (it == index.constEnd()) {
                    // Palette indices are given in the order colours first appear while scanning
                    // rows top to bottom.
                    it = index.insert(colour, table.size());
                    table << colour;
                }
                if (table.size() > 256)
                    break;
                out.scanLine(y)[x] = uchar(*it);
            }
        }
        if (table.size() <= 256) {
            out.setColorTable(table);
            return out;
        }
    }
    return argb.convertToFormat(QImage::Format_Indexed8);
}

// Round caps and joins give the check marks and crosses soft ends and corners.
QPen roundPen(const QColor &colour, qreal width)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A check mark in the unit square, scaled into the given box.
void checkMark(QPainter &p, const QRectF &box, const QPen &pen)
{
    // Three points: the left end, the low corner and the top-right end of the mark. They are given
    // as fractions of the box.
    const QPolygonF unit(QVector<QPointF> {{0.0, 0.55}, {0.38, 0.9}, {1.0, 0.12}});
    QPolygonF mark;
    for (const QPointF &pt : unit)
        mark << QPointF(box.left() + pt.x() * box.width(), box.top() + pt.y() * box.height());
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(mark);
}

void disc(QPainter &p, const QSizeF &s, const QColor &colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // Inset by half a pixel so the antialiased edge stays inside the image.
    p.drawEllipse(QRectF(QPointF(0.5, 0.5), s - QSizeF(1, 1)));
}

void roundedSquare(QPainter &p, const QSizeF &s, const QColor &colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // Inset by 2 px on every side, with a corner radius of 20% of the width.
    p.drawRoundedRect(QRectF(QPointF(2, 2), s - QSizeF(4, 4)), s.width() * 0.2, s.width() * 0.2);
}

void msgInfo(QPainter &p, const QSizeF &s)
{
    disc(p, s, QColor(0x3C, 0xB3, 0x4A));
    const qreal w = s.width();
    // The mark fills the middle half of the disc horizontally and 40% of it vertically, with
    // strokes 10% of the width.
    checkMark(p, QRectF(w * 0.25, w * 0.3, w * 0.5, w * 0.4), roundPen(Qt::white, w * 0.1));
}

void msgQuestion(QPainter &p, const QSizeF &s)
{
    disc(p, s, QColor(0xF5, 0xB7, 0x00));
    const qreal w = s.width();
    QPainterPath hook;
    // The hook starts at 160° and sweeps 250° clockwise around the upper oval, then runs straight
    // down to the top of the dot's gap at 0.6.
    hook.arcMoveTo(QRectF(w * 0.34, w * 0.2, w * 0.32, w * 0.3), 160);
    hook.arcTo(QRectF(w * 0.34, w * 0.2, w * 0.32, w * 0.3), 160, -250);
    hook.lineTo(w * 0.5, w * 0.6);
    p.setPen(roundPen(Qt::white, w * 0.1));
    p.drawPath(hook);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(w * 0.5, w * 0.76), w * 0.065, w * 0.065);
}

void msgError(QPainter &p, const QSizeF &s)
{
    disc(p, s, QColor(0xE0, 0x3A, 0x3A));
    const qreal w = s.width();
    p.setPen(roundPen(Qt::white, w * 0.11));
    // A vertical bar above a dot at 0.76 forms an exclamation mark.
    p.drawLine(QPointF(w * 0.5, w * 0.22), QPointF(w * 0.5, w * 0.58));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(w * 0.5, w * 0.76), w * 0.07, w * 0.07);
}

void btnOk(QPainter &p, const QSizeF &s)
{
    roundedSquare(p, s, QColor(0x3C, 0xB3, 0x4A));
    const qreal w = s.width();
    // Only the width scales the mark, so the 118x120 button keeps its check mark in proportion.
    checkMark(p, QRectF(w * 0.22, w * 0.28, w * 0.56, w * 0.46), roundPen(Qt::white, w * 0.12));
}

void btnClose(QPainter &p, const QSizeF &s)
{
    roundedSquare(p, s, QColor(0xE8, 0x3E, 0x6C));
    const qreal w = s.width(), h = s.height();
    p.setPen(roundPen(Qt::white, w * 0.12));
    // The cross uses width and height separately, so it spans the same fraction of each side.
    p.drawLine(QPointF(w * 0.3, h * 0.3), QPointF(w * 0.7, h * 0.7));
    p.drawLine(QPointF(w * 0.7, h * 0.3), QPointF(w * 0.3, h * 0.7));
}

Drawing checkBox(const QColor &fill, const QColor &mark)
{
    // The colours are captured by value, so the returned closure stays usable in the picture
    // table. An invalid mark colour, as in QColor(), draws no mark.
    return [fill, mark](QPainter &p, const QSizeF &s) {
        const qreal w = s.width();
        p.setPen(QPen(QColor(0xA0, 0xA0, 0xA0), w * 0.05));
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(QPointF(2, 2), s - QSizeF(4, 4)), w * 0.18, w * 0.18);
        // No mark at all when unchecked: a faint one reads as "on but disabled".
        if (mark.isValid())
            checkMark(p, QRectF(w * 0.24, w * 0.28, w * 0.52, w * 0.42), roundPen(mark, w * 0.1));
    };
}

Drawing radio(const QColor &centre)
{
    // A grey ring with a light fill and a coloured centre dot. The selected and normal variants
    // differ only in the centre colour.
    return [centre](QPainter &p, const QSizeF &s) {
        const qreal w = s.width();
        p.setPen(QPen(QColor(0x9A, 0x9A, 0x9A), w * 0.1));
        p.setBrush(QColor(0xFA, 0xFA, 0xFA));
        p.drawEllipse(QPointF(w / 2, w / 2), w * 0.42, w * 0.42);
        p.setPen(Qt::NoPen);
        p.setBrush(centre);
        p.drawEllipse(QPointF(w / 2, w / 2), w * 0.22, w * 0.22);
    };
}

// A grey triangle pointing to the edge given by its tip, in the unit square.
Drawing arrow(QPointF tip, QPointF baseA, QPointF baseB)
{
    // The points are captured by value. The scaling uses width and height separately, so the same
    // unit triangle fits both the 10x9 and the 9x10 images.
    return [=](QPainter &p, const QSizeF &s) {
        auto scaled = [&s](QPointF u) { return QPointF(u.x() * s.width(), u.y() * s.height()); };
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x70, 0x70, 0x70));
        p.drawPolygon(QPolygonF(QVector<QPointF> {scaled(tip), scaled(baseA), scaled(baseB)}));
    };
}

// One output file: name, size, the drawing, and whether it is converted to a palette image before
// saving.
struct Picture {
    const char *name;
    int width;
    int height;
    bool indexed;
    Drawing paint;
};

} // namespace

int drawImages(int argc, char *argv[])
{
    // argv[0] is the generator name, so 2 means the name plus OUTDIR.
    if (argc != 2) {
        QTextStream(stderr) << "usage: gen_bundle images OUTDIR\n";
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // The result is not checked; a directory that cannot be made shows up as the first failed save
    // below.
    out.mkpath(QStringLiteral("."));

    const Picture pictures[] = {
        {"msg_info.png", 67, 67, false, msgInfo},
        {"msg_question.png", 70, 70, false, msgQuestion},
        {"msg_error.png", 68, 68, false, msgError},
        {"btn_ok.png", 118, 120, false, btnOk},
        {"btn_close.png", 118, 120, false, btnClose},
        {"checkbox_checked.png", 52, 52, true, checkBox(Qt::white, QColor(0x2E, 0xA0, 0x3C))},
        {"checkbox_unchecked.png", 52, 52, true, checkBox(QColor(0xF6, 0xF6, 0xF6), QColor())},
        {"radio_selected.png", 37, 37, true, radio(QColor(0x2E, 0xA0, 0x3C))},
        {"radio_normal.png", 37, 37, true, radio(QColor(0xEE, 0xEE, 0xEE))},
        {"add_top.png", 10, 9, false, arrow({0.5, 0.15}, {0.05, 0.85}, {0.95, 0.85})},
        {"add_bottom.png", 10, 9, false, arrow({0.5, 0.85}, {0.05, 0.15}, {0.95, 0.15})},
        {"add_left.png", 9, 10, false, arrow({0.15, 0.5}, {0.85, 0.05}, {0.85, 0.95})},
        {"add_right.png", 9, 10, false, arrow({0.85, 0.5}, {0.15, 0.05}, {0.15, 0.95})},
    };
    // Stops at the first file that cannot be written; files saved before it stay in place.
    for (const Picture &pic : pictures) {
        QImage image = draw(pic.width, pic.height, pic.paint);
        if (pic.indexed)
            image = toIndexed(image);
        const QString path = out.filePath(QString::fromLatin1(pic.name));
        if (!image.save(path, "PNG")) {
            QTextStream(stderr) << "gen_bundle images: cannot write " << path << '\n';
            return 1;
        }
    }
    return 0;
}
