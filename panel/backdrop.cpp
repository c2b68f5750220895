#include "panel/backdrop.h"

#include <algorithm>
#include <cstring>

#include <QBackingStore>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QWidget>

namespace dvs {

namespace {

// The window's backing store image, when `painter` paints into it (and not
// into a grab), with one device pixel a pixel and 32-bit pixels.
QImage *backingImage(const QWidget *widget, const QPainter &painter)
{
    QBackingStore *store = widget->backingStore();
    if (!store || !painter.isActive() || widget->nativeParentWidget() != widget->window() ||
        !qFuzzyCompare(widget->devicePixelRatioF(), 1.0))
        return nullptr;
    QPaintDevice *device = store->paintDevice();
    if (!device || device->devType() != QInternal::Image || painter.paintEngine()->paintDevice() != device)
        return nullptr;
    auto *image = static_cast<QImage *>(device);
    const QImage::Format format = image->format();
    if (!qFuzzyCompare(image->devicePixelRatio(), 1.0) ||
        (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
            format != QImage::Format_ARGB32_Premultiplied))
        return nullptr;
    return image;
}

} // namespace

bool Backdrop::changesBeneath(QEvent::Type type)
{
    switch (type) {
    case QEvent::StyleChange:
    case QEvent::ThemeChange:
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange:
    case QEvent::DynamicPropertyChange: // a style sheet's selector may read it
    case QEvent::EnabledChange:
    case QEvent::ActivationChange:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::WindowStateChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::ParentChange:
    case QEvent::ParentAboutToChange:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ContentsRectChange:
    case QEvent::ZOrderChange: // raised or lowered among its siblings
    case QEvent::Polish:
        return true;
    default:
        return false;
    }
}

QPoint Backdrop::inWindow() const { return m_widget->mapTo(m_widget->window(), QPoint()); }

void Backdrop::keep(const QRegion &painted)
{
    m_known = false;
    const QRect area = m_widget->rect();
    if (!(QRegion(area) - painted).isEmpty())
        return;
    const QPainter probe(m_widget);
    const QImage *image = backingImage(m_widget, probe);
    const QPoint at = inWindow();
    if (!image || !image->rect().contains(area.translated(at)))
        return;
    // The first row, then every other row byte for byte like it.
    const auto *first = reinterpret_cast<const QRgb *>(image->constScanLine(at.y())) + at.x();
    const QRgb colour = *first;
    if (qAlpha(colour) != 255 ||
        std::any_of(first, first + area.width(), [colour](QRgb pixel) { return pixel != colour; }))
        return;
    const size_t rowBytes = size_t(area.width()) * sizeof(QRgb);
    for (int y = 1; y < area.height(); ++y) {
        if (std::memcmp(reinterpret_cast<const QRgb *>(image->constScanLine(at.y() + y)) + at.x(), first, rowBytes) !=
            0)
            return;
    }
    m_pixel = colour;
    m_format = int(image->format());
    m_at = at;
    m_known = true;
}

void Backdrop::forget()
{
    m_known = false;
    m_widget->setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void Backdrop::cover()
{
    if (m_known && inWindow() == m_at)
        m_widget->setAttribute(Qt::WA_OpaquePaintEvent);
}

bool Backdrop::takeCover()
{
    if (!m_widget->testAttribute(Qt::WA_OpaquePaintEvent))
        return false;
    m_widget->setAttribute(Qt::WA_OpaquePaintEvent, false);
    return m_known;
}

// Painting into the backing store, the very pixel value read there is
// written into its image: a fill through the painter costs several thousand
// instructions a rectangle, and a picture of the log has a dozen.
void Backdrop::fill(QPainter &painter, const QRegion &region) const
{
    QImage *image = backingImage(m_widget, painter);
    // Not shared with another image, so the painter's pixels are these.
    if (image && image->isDetached() && int(image->format()) == m_format) {
        const QPoint at = inWindow();
        for (const QRect &part : region) {
            const QRect pixels = (part & m_widget->rect()).translated(at) & image->rect();
            if (pixels.isEmpty())
                continue;
            // The first row pixel by pixel, the others copied from it.
            const auto row = [image, &pixels](int y) {
                return reinterpret_cast<QRgb *>(const_cast<uchar *>(image->constScanLine(y))) + pixels.left();
            };
            QRgb *first = row(pixels.top());
            std::fill(first, first + pixels.width(), m_pixel);
            for (int y = pixels.top() + 1; y <= pixels.bottom(); ++y)
                std::memcpy(row(y), first, size_t(pixels.width()) * sizeof(QRgb));
        }
        return;
    }
    for (const QRect &part : region)
        painter.fillRect(part, QColor::fromRgb(m_pixel));
}

} // namespace dvs
