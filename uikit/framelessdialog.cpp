#include "uikit/framelessdialog.h"

#include <QAbstractButton>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include "uikit/iconhelper.h"

namespace FramelessDialog {

QPoint centredTopLeft(const QSize &available, const QSize &window)
{
    return QPoint(available.width() / 2 - window.width() / 2, available.height() / 2 - window.height() / 2);
}

void setUp(QDialog *dialog, QLabel *icon, QLabel *title, QAbstractButton *closeButton, QAbstractButton *cancelButton)
{
    dialog->setProperty("Form", true);
    dialog->setProperty("CanMove", true);
    dialog->setWindowTitle(title->text());

    Qt::WindowFlags flags = Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint;
    // Without a window type, a dialog that has a parent would become a child
    // widget drawn inside the parent; parentless ones are made windows by Qt.
    if (dialog->parentWidget())
        flags |= Qt::Dialog;
    dialog->setWindowFlags(flags);

    IconHelper::instance()->setIcon(icon, QChar(homeGlyph));
    IconHelper::instance()->setIcon(closeButton, QChar(closeGlyph));

    QObject::connect(closeButton, &QAbstractButton::clicked, dialog, &QDialog::close);
    QObject::connect(cancelButton, &QAbstractButton::clicked, dialog, &QDialog::close);

    const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
    dialog->move(centredTopLeft(available, dialog->size()));
}

} // namespace FramelessDialog
