// The frameless message dialog: its message types and its results.
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "dialogrun.h"
#include "uikit/frmmessagebox.h"

namespace {

// Style sheets are compared as exact strings, so spacing and the trailing semicolon matter.
const QString infoIcon = "border-image: url(:/image/msg_info.png);";
const QString questionIcon = "border-image: url(:/image/msg_question.png);";
const QString errorIcon = "border-image: url(:/image/msg_error.png);";

} // namespace

class TestMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void setMessage_data();
    void setMessage();
    void result_data();
    void result();
};

void TestMessageBox::setMessage_data()
{
    // An empty list leaves the dialog as its constructor set it up.
    QTest::addColumn<QList<int>>("types"); // one setMessage call per type, in order
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("cancelShown");

    const QString info = QString::fromUtf8("提示");
    // The constructor shows the information icon and title with Cancel visible.
    QTest::newRow("as constructed") << QList<int> {} << infoIcon << info << true;
    // Information and error hide Cancel; question shows the question icon and title but never
    // changes Cancel.
    QTest::newRow("information") << QList<int> {0} << infoIcon << info << false;
    QTest::newRow("question") << QList<int> {1} << questionIcon << QString::fromUtf8("询问") << true;
    QTest::newRow("error") << QList<int> {2} << errorIcon << QString::fromUtf8("错误") << false;
    // A question leaves Cancel as it found it.
    QTest::newRow("question after information")
        << QList<int> {0, 1} << questionIcon << QString::fromUtf8("询问") << false;
    QTest::newRow("question after error") << QList<int> {2, 1} << questionIcon << QString::fromUtf8("询问") << false;
    // Unknown types change only the text.
    QTest::newRow("type 7 on a fresh dialog") << QList<int> {7} << infoIcon << info << true;
    QTest::newRow("type 7 after error") << QList<int> {2, 7} << errorIcon << QString::fromUtf8("错误") << false;
    // After a question, -1 changes nothing else, so Cancel is still shown.
    QTest::newRow("negative type after question")
        << QList<int> {1, -1} << questionIcon << QString::fromUtf8("询问") << true;
}

void TestMessageBox::setMessage()
{
    QFETCH(QList<int>, types);
    QFETCH(QString, icon);
    QFETCH(QString, title);
    QFETCH(bool, cancelShown);

    frmMessageBox box;
    QString text = QString::fromUtf8("确定要删除吗?");
    // Only the last call's text must remain in the label.
    for (int type : types) {
        text = QStringLiteral("message of type %1").arg(type);
        // The "stale" title is overwritten only if every type, unknown ones included, sets the
        // window title again.
        box.setWindowTitle("stale"); // every call sets the window title anew
        box.setMessage(text, type);
    }

    QCOMPARE(box.findChild<QLabel *>("labIcoMain")->styleSheet(), icon);
    QCOMPARE(box.findChild<QLabel *>("lab_Title")->text(), title);
    QCOMPARE(box.windowTitle(), title);
    QCOMPARE(box.findChild<QLabel *>("labInfo")->text(), text);
    // isVisibleTo() because the box is never shown, so isVisible() would be false for every
    // button.
    QCOMPARE(box.findChild<QPushButton *>("btnCancel")->isVisibleTo(&box), cancelShown);
    QVERIFY(box.findChild<QPushButton *>("btnOk")->isVisibleTo(&box));
}

void TestMessageBox::result_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<int>("expected");
    QTest::newRow("OK") << QByteArray("btnOk") << 1;
    QTest::newRow("Cancel") << QByteArray("btnCancel") << 0;
    QTest::newRow("close button") << QByteArray("btnMenu_Close") << 0;
}

void TestMessageBox::result()
{
    QFETCH(QByteArray, button);
    QFETCH(int, expected);

    frmMessageBox box;
    // A question keeps Cancel visible, so each of the three buttons can be clicked.
    box.setMessage("Delete the record?", 1);
    QCOMPARE(runModal(box, [&] { clickButton(box, button.constData()); }), expected);
    // Every button closes the dialog, not just sets a result.
    QVERIFY(!box.isVisible());
}

QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
