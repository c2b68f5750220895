// The icon-font helper: one instance, glyphs in the bundled Font Awesome
// font at the application font size on labels and buttons.
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "uikit/appvalues.h"
#include "uikit/iconhelper.h"

namespace {

const QChar house(0xf015);
const QChar cross(0xf00d);

void verifyIconFont(const QWidget &widget, QChar glyph, int pointSize)
{
    const QFont font = widget.font();
    QCOMPARE(font.family(), QString("FontAwesome"));
    QCOMPARE(font.pointSize(), pointSize);
    // The font really draws the glyph rather than a replacement box.
    QVERIFY(QFontMetrics(font).inFont(glyph));
}

} // namespace

class TestIconHelper : public QObject
{
    Q_OBJECT

private slots:
    void oneInstance();
    void label();
    void button();
    void followsApplicationFontSize();
};

void TestIconHelper::oneInstance()
{
    IconHelper *first = IconHelper::instance();
    QVERIFY(first);
    QCOMPARE(IconHelper::instance(), first);
    QVERIFY(!first->parent()); // lives until the process ends
}

void TestIconHelper::label()
{
    QLabel label;
    IconHelper::instance()->setIcon(&label, house);
    QCOMPARE(label.text(), QString(house));
    verifyIconFont(label, house, 10);
}

void TestIconHelper::button()
{
    QPushButton button;
    IconHelper::instance()->setIcon(&button, cross);
    QCOMPARE(button.text(), QString(cross));
    verifyIconFont(button, cross, 10);
}

void TestIconHelper::followsApplicationFontSize()
{
    // The shared font is resized on every call, not only on the first.
    QToolButton before, after;
    IconHelper::instance()->setIcon(&before, cross);
    App::appFontSize = 14;
    IconHelper::instance()->setIcon(&after, cross);
    App::appFontSize = 10;
    verifyIconFont(before, cross, 10);
    verifyIconFont(after, cross, 14);
}

QTEST_MAIN(TestIconHelper)
#include "tst_iconhelper.moc"
