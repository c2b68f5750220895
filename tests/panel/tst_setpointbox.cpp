// The set-point box's "refused" mark: it comes when a typed text is refused,
// goes as soon as the box holds a valid value again, by whatever way the
// value came (typing, the arrows, the module's parameter frame), and never
// changes the box's size.
#include <QtTest>

#include "panel/setpointspinbox.h"
#include "tests/panel/panelfixture.h"

namespace {

enum class Cure { Typing, ArrowUp, ArrowDown, ParameterFrameSameValue, ParameterFrameNewValue, Wheel };

} // namespace

Q_DECLARE_METATYPE(Cure)

class TestSetPointBox : public QObject
{
    Q_OBJECT

private slots:
    void markGoesWithAValidValue_data();
    void markGoesWithAValidValue();
    void markStaysWhileTheTextIsStillRefused();
    void markKeepsTheSize();
};

void TestSetPointBox::markGoesWithAValidValue_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Cure>("cure");
    const struct {
        const char *name;
        Cure cure;
    } cures[] = {{"typing", Cure::Typing}, {"arrow up", Cure::ArrowUp}, {"arrow down", Cure::ArrowDown},
        {"parameter frame, the old value", Cure::ParameterFrameSameValue},
        {"parameter frame, a new value", Cure::ParameterFrameNewValue}, {"wheel", Cure::Wheel}};
    for (const char *typed : {"abc", "999", "12.7", ""}) {
        for (const auto &cure : cures)
            QTest::addRow("\"%s\", %s", typed, cure.name) << QString::fromLatin1(typed) << cure.cure;
    }
}

void TestSetPointBox::markGoesWithAValidValue()
{
    QFETCH(QString, typed);
    QFETCH(Cure, cure);
    QWidget window;
    auto *box = new dvs::SetPointSpinBox(&window);
    box->setRange(0, 180);
    box->setValue(100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, typed);
    quint16 value = 0;
    QVERIFY(!box->takeValue(&value));
    QVERIFY(box->isMarked());

    switch (cure) {
    case Cure::Typing:
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("150"));
        break;
    case Cure::ArrowUp:
        QTest::keyClick(box, Qt::Key_Up);
        break;
    case Cure::ArrowDown:
        QTest::keyClick(box, Qt::Key_Down);
        break;
    case Cure::ParameterFrameSameValue:
        box->clearFocus();
        box->setValue(100);
        break;
    case Cure::ParameterFrameNewValue:
        box->clearFocus();
        box->setValue(120);
        break;
    case Cure::Wheel: {
        QWheelEvent wheel(QPointF(5, 5), QPointF(box->mapToGlobal(QPoint(5, 5))), QPoint(), QPoint(0, 120),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(box, &wheel);
        break;
    }
    }
    QVERIFY2(!box->isMarked(), qPrintable(box->text()));
    QVERIFY(box->toolTip().isEmpty());
    QVERIFY(box->takeValue(&value));
    QCOMPARE(QString::number(value), box->text());
}

void TestSetPointBox::markStaysWhileTheTextIsStillRefused()
{
    dvs::SetPointSpinBox box;
    box.setRange(0, 180);
    box.show();
    box.setFocus();
    box.selectAll();
    QTest::keyClicks(&box, QStringLiteral("12.7"));
    quint16 value = 0;
    QVERIFY(!box.takeValue(&value));
    QTest::keyClick(&box, Qt::Key_Backspace); // "12." is still no whole number
    QVERIFY(box.isMarked());
    QTest::keyClick(&box, Qt::Key_Backspace);
    QVERIFY(!box.isMarked());
}

// In the panel's form, under its theme: the mark changes neither the box's
// size nor the place of anything in the window (the rows once grew by 2 px
// and everything below jumped).
void TestSetPointBox::markKeepsTheSize()
{
    PanelFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    QApplication::processEvents();
    QHash<QWidget *, QRect> before;
    for (QWidget *w : f.window->findChildren<QWidget *>())
        before.insert(w, w->geometry());
    dvs::SetPointSpinBox *box = f.spinBox("spinBox");
    const QSize hint = box->sizeHint(), minimum = box->minimumSizeHint();
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("abc"));
    quint16 value = 0;
    QVERIFY(!box->takeValue(&value));
    QVERIFY(box->isMarked());
    QApplication::processEvents();
    QCOMPARE(box->sizeHint(), hint);
    QCOMPARE(box->minimumSizeHint(), minimum);
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        QVERIFY2(
            it.key()->geometry() == it.value(), qPrintable(QStringLiteral("%1 moved").arg(it.key()->objectName())));
    }
    // The mark shows: the box's border is red now.
    const QImage image = box->grab().toImage();
    QCOMPARE(image.pixelColor(image.width() / 2, 0).red() > 150, true);
}

QTEST_MAIN(TestSetPointBox)
#include "tst_setpointbox.moc"
