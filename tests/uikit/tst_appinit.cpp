// The application-wide drag filter, fed with mouse events whose screen
// positions the test chooses, on a window that records what reaches it.
#include <QMouseEvent>
#include <QtTest>

#include "uikit/appinit.h"

namespace {

// A frameless window that notes the mouse events it is given. It tracks the
// mouse, or the toolkit would not deliver moves without a button at all.
class RecordingWindow : public QWidget
{
public:
    RecordingWindow()
        : QWidget(nullptr, Qt::FramelessWindowHint)
    {
        resize(200, 100);
        setMouseTracking(true);
    }

    QList<QEvent::Type> received;

protected:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease ||
            e->type() == QEvent::MouseMove)
            received << e->type();
        return QWidget::event(e);
    }
};

struct MouseStep {
    QEvent::Type type;
    Qt::MouseButton button;
    Qt::MouseButtons buttons; // held after the event
    QPointF global;
};

const QPoint start(100, 100);

MouseStep press(Qt::MouseButton b, QPointF at) { return {QEvent::MouseButtonPress, b, b, at}; }
MouseStep move(Qt::MouseButtons held, QPointF at) { return {QEvent::MouseMove, Qt::NoButton, held, at}; }
MouseStep release(Qt::MouseButton b, QPointF at) { return {QEvent::MouseButtonRelease, b, Qt::NoButton, at}; }

using Steps = QVector<MouseStep>;
using Types = QList<QEvent::Type>;

} // namespace

Q_DECLARE_METATYPE(Steps)

class TestAppInit : public QObject
{
    Q_OBJECT

private slots:
    void filter_data();
    void filter();
};

void TestAppInit::filter_data()
{
    QTest::addColumn<QVariant>("canMove"); // invalid: the property is absent
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QPoint>("finalPos");
    QTest::addColumn<Types>("passedOn"); // events that reach the window itself

    const QVariant yes(true);
    const auto L = Qt::LeftButton;
    const auto R = Qt::RightButton;

    // Grabbed 50, 20 from the corner: the corner follows the mouse at that offset.
    QTest::newRow("left drag keeps the grab point")
        << yes << Steps {press(L, {150, 120}), move(L, {300, 400}), move(L, {80, 60}), release(L, {80, 60})}
        << QPoint(30, 40) << Types {};
    QTest::newRow("release ends the drag")
        << yes << Steps {press(L, {150, 120}), release(L, {150, 120}), move(L, {300, 400})} << start
        << Types {QEvent::MouseMove};
    QTest::newRow("move with no button held")
        << yes << Steps {press(L, {150, 120}), move(Qt::NoButton, {300, 400})} << start << Types {QEvent::MouseMove};
    QTest::newRow("any held button keeps dragging")
        << yes << Steps {press(L, {150, 120}), move(R, {300, 400})} << QPoint(250, 380) << Types {};
    QTest::newRow("move without a press") << yes << Steps {move(L, {300, 400})} << start << Types {QEvent::MouseMove};
    QTest::newRow("right button starts no drag, its release is consumed")
        << yes << Steps {press(R, {150, 120}), move(R, {300, 400}), release(R, {300, 400})} << start
        << Types {QEvent::MouseButtonPress, QEvent::MouseMove};
    // Screen positions round to the nearest pixel, halves up: 150.5 -> 151, 399.5 -> 400.
    QTest::newRow("fractional positions round to whole pixels")
        << yes << Steps {press(L, {150.5, 120.4}), move(L, {300.5, 399.5})} << QPoint(250, 380) << Types {};

    const Steps drag {press(L, {150, 120}), move(L, {300, 400}), release(L, {300, 400})};
    const Types all {QEvent::MouseButtonPress, QEvent::MouseMove, QEvent::MouseButtonRelease};
    QTest::newRow("no CanMove property") << QVariant() << drag << start << all;
    QTest::newRow("CanMove false") << QVariant(false) << drag << start << all;
}

void TestAppInit::filter()
{
    QFETCH(QVariant, canMove);
    QFETCH(Steps, steps);
    QFETCH(QPoint, finalPos);
    QFETCH(Types, passedOn);

    AppInit filter;
    RecordingWindow window;
    if (canMove.isValid())
        window.setProperty("CanMove", canMove);
    window.move(start);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.pos(), start);

    for (const MouseStep &s : steps) {
        const QPointF local = s.global - QPointF(window.pos());
        QMouseEvent event(s.type, local, local, s.global, s.button, s.buttons, Qt::NoModifier);
        QApplication::sendEvent(&window, &event);
    }

    QCOMPARE(window.pos(), finalPos);
    QCOMPARE(window.received, passedOn);
}

QTEST_MAIN(TestAppInit)
#include "tst_appinit.moc"
