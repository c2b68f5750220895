#include "uikit/iconhelper.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAtomicPointer>
#include <QFontDatabase>
#include <QLabel>
#include <QMutex>
#include <QMutexLocker>

#include "uikit/appvalues.h"

namespace {
QAtomicPointer<IconHelper> self;
QMutex selfLock;
} // namespace

IconHelper *IconHelper::instance()
{
    // Double-checked: the unlocked acquire-load sees a fully built instance,
    // the lock keeps two first callers from both creating one.
    IconHelper *helper = self.loadAcquire();
    if (!helper) {
        QMutexLocker locker(&selfLock);
        helper = self.loadAcquire();
        if (!helper) {
            helper = new IconHelper;
            self.storeRelease(helper);
        }
    }
    return helper;
}

IconHelper::IconHelper(QObject *parent)
    : QObject(parent)
{
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/image/fontawesome-webfont.ttf"));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    // Without the icon font the glyphs show as replacement boxes in the
    // application font rather than in whatever font the system picks.
    iconFont = QFont(families.isEmpty() ? QApplication::font().family() : families.first());
}

void IconHelper::applyFont(QWidget *widget)
{
    iconFont.setPointSize(App::appFontSize);
    widget->setFont(iconFont);
}

void IconHelper::setIcon(QLabel *label, QChar glyph)
{
    applyFont(label);
    label->setText(QString(glyph));
}

void IconHelper::setIcon(QAbstractButton *button, QChar glyph)
{
    applyFont(button);
    button->setText(QString(glyph));
}
