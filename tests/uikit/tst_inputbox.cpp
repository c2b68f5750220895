// The frameless input dialog: the accepted text, its results and keyboard order.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "dialogrun.h"
#include "uikit/frminputbox.h"

class TestInputBox : public QObject
{
    Q_OBJECT

private slots:
    void prompt();
    void value_data();
    void value();
    void cancelKeepsAcceptedValue();
    void tabOrder();
};

void TestInputBox::prompt()
{
    frmInputBox box;
    // The default prompt comes from the constructor; setPrompt() replaces it.
    QCOMPARE(box.findChild<QLabel *>("labInfo")->text(), QString::fromUtf8("请输入:"));
    box.setPrompt("Port name:");
    QCOMPARE(box.findChild<QLabel *>("labInfo")->text(), QString("Port name:"));
}

void TestInputBox::value_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("value");
    // Only leading and trailing spaces are removed on OK.
    QTest::newRow("OK trims both ends") << "  abc  " << QByteArray("btnOk") << 1 << "abc";
    QTest::newRow("OK keeps inner spaces") << " a  b " << QByteArray("btnOk") << 1 << "a  b";
    // Blank input is accepted and comes back empty.
    QTest::newRow("OK on blanks") << "   " << QByteArray("btnOk") << 1 << "";
    // Leaving by Cancel or the close button stores nothing, so getValue() stays empty despite the
    // typed text.
    QTest::newRow("Cancel") << "  abc  " << QByteArray("btnCancel") << 0 << "";
    QTest::newRow("close button") << "  abc  " << QByteArray("btnMenu_Close") << 0 << "";
}

void TestInputBox::value()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, button);
    QFETCH(int, expected);
    QFETCH(QString, value);

    frmInputBox box;
    QCOMPARE(runModal(box,
                 [&] {
                     // Typed key by key, as a user would, before the button is clicked.
                     QTest::keyClicks(box.findChild<QLineEdit *>("txtValue"), typed);
                     clickButton(box, button.constData());
                 }),
        expected);
    QCOMPARE(box.getValue(), value);
}

void TestInputBox::cancelKeepsAcceptedValue()
{
    frmInputBox box;
    auto *edit = box.findChild<QLineEdit *>("txtValue");
    QCOMPARE(runModal(box,
                 [&] {
                     QTest::keyClicks(edit, "first");
                     clickButton(box, "btnOk");
                 }),
        1);
    // The same dialog is run again and the field changed, but this run is cancelled.
    QCOMPARE(runModal(box,
                 [&] {
                     edit->setText("second");
                     clickButton(box, "btnCancel");
                 }),
        0);
    // Cancel keeps the value from the earlier OK instead of clearing it or taking the new text.
    QCOMPARE(box.getValue(), QString("first"));
}

void TestInputBox::tabOrder()
{
    frmInputBox box;
    box.show();
    QVERIFY(QTest::qWaitForWindowActive(&box));
    auto *edit = box.findChild<QLineEdit *>("txtValue");
    // Focus is placed on the field by hand so the tab cycle starts from a known widget.
    edit->setFocus();
    QCOMPARE(QApplication::focusWidget(), edit);
    // The close button takes no focus, so Tab goes round the three.
    const char *expected[] = {"btnOk", "btnCancel", "txtValue"};
    for (const char *name : expected) {
        // Each Tab is sent to the current focus widget, so one wrong step also breaks every later
        // step.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString(name));
    }
}

QTEST_MAIN(TestInputBox)
#include "tst_inputbox.moc"
