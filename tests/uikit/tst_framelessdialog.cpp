// What both kit dialogs share: frameless window set-up, title-bar glyphs,
// centring on the screen, dragging by the title bar and the keyboard mnemonics.
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QtTest>
#include <memory>

#include "dialogrun.h"
#include "uikit/appinit.h"
#include "uikit/framelessdialog.h"
#include "uikit/frminputbox.h"
#include "uikit/frmmessagebox.h"

namespace {

// Any kind other than "message" gives an input box.
std::unique_ptr<QDialog> makeDialog(const QString &kind, QWidget *parent = nullptr)
{
    if (kind == "message")
        return std::make_unique<frmMessageBox>(parent);
    return std::make_unique<frmInputBox>(parent);
}

void addDialogKinds()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("message") << "message";
    QTest::newRow("input") << "input";
}

// Takes a global position and derives the target's local one, so the drag filter sees real screen
// coordinates.
void sendMouse(QWidget *to, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, const QPoint &global)
{
    const QPointF local = to->mapFromGlobal(global);
    QMouseEvent event(type, local, local, global, button, held, Qt::NoModifier);
    QApplication::sendEvent(to, &event);
}

} // namespace

class TestFramelessDialog : public QObject
{
    Q_OBJECT

private slots:
    void centredTopLeft_data();
    void centredTopLeft();
    void construction_data() { addDialogKinds(); }
    void construction();
    void staysWindowWithParent_data() { addDialogKinds(); }
    void staysWindowWithParent();
    void dragByTitleBar_data() { addDialogKinds(); }
    void dragByTitleBar();
    void mnemonics_data();
    void mnemonics();
};

void TestFramelessDialog::centredTopLeft_data()
{
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QPoint>("topLeft");
    // Each size is halved on its own in integer division: (1920/2 - 282/2, 1040/2 - 144/2) = (960
    // - 141, 520 - 72) = (819, 448).
    QTest::newRow("message dialog, 1920 x 1040") << QSize(1920, 1040) << QSize(282, 144) << QPoint(819, 448);
    QTest::newRow("input dialog, 1920 x 1040") << QSize(1920, 1040) << QSize(264, 140) << QPoint(828, 450);
    // 1365/2 truncates to 682, so 682 - 141 = 541; 768/2 - 72 = 312.
    QTest::newRow("odd width 1365") << QSize(1365, 768) << QSize(282, 144) << QPoint(541, 312);
    // Halved separately: 960 - 141, not (1920 - 283) / 2 = 818.
    QTest::newRow("odd window width") << QSize(1920, 1040) << QSize(283, 145) << QPoint(819, 448);
    // No clamping: 100 - 141 = -41 and 50 - 72 = -22, so the window may start off screen.
    QTest::newRow("window larger than the area") << QSize(200, 100) << QSize(282, 144) << QPoint(-41, -22);
}

void TestFramelessDialog::centredTopLeft()
{
    QFETCH(QSize, available);
    QFETCH(QSize, window);
    QFETCH(QPoint, topLeft);
    QCOMPARE(FramelessDialog::centredTopLeft(available, window), topLeft);
}

void TestFramelessDialog::construction()
{
    QFETCH(QString, kind);
    auto dialog = makeDialog(kind);

    // Message and input dialogs have different fixed sizes.
    QCOMPARE(dialog->size(), kind == "message" ? QSize(282, 144) : QSize(264, 140));
    QCOMPARE(dialog->property("Form"), QVariant(true));
    QCOMPARE(dialog->property("CanMove"), QVariant(true));
    QCOMPARE(dialog->windowTitle(), dialog->findChild<QLabel *>("lab_Title")->text());
    QCOMPARE(dialog->windowTitle(), kind == "message" ? QString::fromUtf8("提示") : QString::fromUtf8("输入框"));
    // Frameless with system menu and minimise; Qt itself makes a parentless widget a window.
    QCOMPARE(int(dialog->windowFlags() & ~Qt::WindowType_Mask), 0x6800);
    QCOMPARE(dialog->windowType(), Qt::Window);

    QCOMPARE(dialog->findChild<QLabel *>("lab_Ico")->text(), QString(QChar(0xf015)));
    QCOMPARE(dialog->findChild<QPushButton *>("btnMenu_Close")->text(), QString(QChar(0xf00d)));

    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    // The dialog is placed before it is shown, and the window system must keep that position once
    // it is exposed.
    const QPoint centred = FramelessDialog::centredTopLeft(screen, dialog->size());
    QCOMPARE(dialog->pos(), centred);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QCOMPARE(dialog->geometry().topLeft(), centred);
}

void TestFramelessDialog::staysWindowWithParent()
{
    QFETCH(QString, kind);
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    auto dialog = makeDialog(kind, &owner);
    QVERIFY(dialog->isWindow());
    // Same flags with an owner: the dialog stays a top-level window rather than becoming a child
    // widget.
    QCOMPARE(int(dialog->windowFlags() & ~Qt::WindowType_Mask), 0x6800);
    // A modal run with an owner must still end normally, with Cancel's result 0.
    QCOMPARE(runModal(*dialog, [&] { clickButton(*dialog, "btnCancel"); }), 0);
}

void TestFramelessDialog::dragByTitleBar()
{
    QFETCH(QString, kind);
    AppInit filter;
    auto dialog = makeDialog(kind);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    const QPoint start = dialog->pos();

    // A press on the title label is not taken by the label and reaches the dialog.
    auto *title = dialog->findChild<QLabel *>("lab_Title");
    const QPoint grab = title->mapToGlobal(QPoint(10, 5));
    sendMouse(title, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, grab);
    // Moves and releases go to the dialog, where the application drag filter moves the window.
    sendMouse(dialog.get(), QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, grab + QPoint(120, 70));
    sendMouse(dialog.get(), QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, grab + QPoint(120, 70));
    // The window moves by exactly the mouse's offset.
    QCOMPARE(dialog->pos(), start + QPoint(120, 70));

    // A button takes its own press: no drag starts.
    auto *ok = dialog->findChild<QPushButton *>("btnOk");
    const QPoint onButton = ok->mapToGlobal(QPoint(5, 5));
    // If the press had started a drag, the move below would shift the dialog by 50, 50 more.
    sendMouse(ok, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, onButton);
    sendMouse(dialog.get(), QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, onButton + QPoint(50, 50));
    QCOMPARE(dialog->pos(), start + QPoint(120, 70));
}

void TestFramelessDialog::mnemonics_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");
    // Alt+O acts as OK (result 1) and Alt+C as Cancel (result 0) in both dialogs.
    QTest::newRow("message Alt+O") << "message" << int(Qt::Key_O) << 1;
    QTest::newRow("message Alt+C") << "message" << int(Qt::Key_C) << 0;
    QTest::newRow("input Alt+O") << "input" << int(Qt::Key_O) << 1;
    QTest::newRow("input Alt+C") << "input" << int(Qt::Key_C) << 0;
}

void TestFramelessDialog::mnemonics()
{
    QFETCH(QString, kind);
    QFETCH(int, key);
    QFETCH(int, expected);
    auto dialog = makeDialog(kind);
    const int result = runModal(*dialog, [&] {
        // Keys go to whatever has focus once the dialog is active, or to the dialog if nothing
        // has.
        QTest::keyClick(
            QApplication::focusWidget() ? QApplication::focusWidget() : dialog.get(), Qt::Key(key), Qt::AltModifier);
    });
    QCOMPARE(result, expected);
}

QTEST_MAIN(TestFramelessDialog)
#include "tst_framelessdialog.moc"
