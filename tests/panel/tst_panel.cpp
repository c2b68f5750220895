// The working panel end to end: the real window, its port opened by pressing
// its button, and a module played on the far side of the link (in memory;
// on a pseudo-terminal where the device itself goes away or cannot open).
#include <QApplication>
#include <QMessageBox>
#include <QScrollBar>
#include <QTextCursor>
#include <QtTest>
#include <sys/resource.h>

#include "device/cmdserver.h"
#include "device/protocol.h"
#include "panel/framelog.h"
#include "panel/refreshcontroller.h"
#include "panel/translations.h"
#include "tests/panel/panelfixture.h"
#include "tests/support/frames.h"

namespace {

using dvs::testing::parameterFrame;
using dvs::testing::statusFrame;

const char *const kValueLabels[] = {
    "label_240",
    "label_196",
    "label_102",
    "label_32",
    "label_8",
    "label_2",
    "label_28",
    "label_30",
    "label_26",
    "label_4",
    "label_74",
    "label_132",
    "label_10",
    "label_6",
    "label_76",
    "label_134",
    "label_12",
    "label_242",
    "label_204",
};

QStringList capturedDebug;
void captureDebug(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtDebugMsg)
        capturedDebug << message;
}

double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Counts the status queries the link writes, and notes the count at marks:
// precise timers set by the test. Timers that are due run in the order of
// their times, however late a loaded machine gets to them, so the count at
// a mark tells whether a query was due before it or after it, whatever the
// load.
class StatusQueries : public QObject
{
public:
    explicit StatusQueries(CmdServer *link)
    {
        connect(link, &CmdServer::sig_bytesSent, this, [this](const QByteArray &bytes) {
            if (bytes == dvs::commandFrame(dvs::kStatusQuery))
                ++m_count;
        });
    }
    int count() const { return m_count; }
    // A mark `ms` from now; at() is -1 until it has run out.
    int markAfter(int ms)
    {
        m_marks.append(-1);
        const int mark = m_marks.size() - 1;
        QTimer::singleShot(ms, Qt::PreciseTimer, this, [this, mark] { m_marks[mark] = m_count; });
        return mark;
    }
    int at(int mark) const { return m_marks.at(mark); }
    bool reached(int mark) const { return at(mark) >= 0; }
    // No query from now until past the refresh interval and its 5 %: a
    // refresh timer still running would have run out by then.
    bool noneWithinAnInterval()
    {
        const int before = m_count;
        return runTimersDueWithin(dvs::RefreshController::kIntervalMs * 11 / 10) && m_count == before;
    }

private:
    int m_count = 0;
    QVector<int> m_marks;
};

} // namespace

// The bundle's own registration functions, written by the resource compiler.
int qInitResources_resources();
int qCleanupResources_resources();

class TestPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startsWithPortClosed();
    void appliesTheBlackThemeApplicationWide();
    void startsWithoutTheThemeWhenItIsMissing();
    void supportLink();
    void extraPortsFollowTheSystemPorts();
    void openAndClose();
    void failedOpeningWarnsAndReleasesTheButton();
    void singleRefreshFillsTheReadings_data();
    void singleRefreshFillsTheReadings();
    void statusFrameWritesAllNineteenLabels();
    void autoRefresh();
    void closingStopsAutoRefresh();
    void parameterQueryFillsClampedSpinBoxes();
    void pumpButtonsLatchAcrossReopen_data();
    void pumpButtonsLatchAcrossReopen();
    void setButtonsSendTheSpinValue_data();
    void setButtonsSendTheSpinValue();
    void unknownFrameTouchesOnlyTheLog();
    void shortFramesAreShownButNotDecoded();
    void logShowsOnlyTheLatestFrameFromItsStart();
    void debugLines();
    void lostDeviceReleasesThePanel();

private:
    QTemporaryDir m_settingsDir;
};

void TestPanel::initTestCase()
{
    dvs::installTranslations(qApp);
    // The settings the panel keeps go to a place of the test's own.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
    QCoreApplication::setOrganizationName(QStringLiteral("dvs-test"));
}

void TestPanel::startsWithPortClosed()
{
    PanelFixture f;
    QCOMPARE(f.button("pushButton")->text(), QStringLiteral("打开串口"));
    QVERIFY(!f.button("pushButton")->isChecked());
    QVERIFY(f.comboBox()->isEnabled());
    // With no port open, no command can go out: the set and pump buttons wait.
    for (const char *name : {"pushButton_2", "pushButton_3", "pushButton_4", "pushButton_5", "pushButton_6",
             "pushButton_7", "pushButton_8", "pushButton_9", "pushButton_10", "pushButton_11", "pushButton_12"})
        QVERIFY2(!f.button(name)->isEnabled(), name);
    QVERIFY(f.button("pushButton")->isEnabled());
    for (const char *name : kValueLabels)
        QVERIFY(f.label(name)->text().isEmpty());
}

void TestPanel::appliesTheBlackThemeApplicationWide()
{
    qApp->setStyleSheet(QString());
    QApplication::setPalette(QPalette(Qt::darkRed));
    PanelFixture f;
    const QString sheet = qApp->styleSheet();
    QVERIFY(sheet.startsWith(QStringLiteral("QPalette{background:#F0F0F0;}")));
    // Decoded as UTF-8: the label rule's family name comes through intact.
    QVERIFY(sheet.contains(QStringLiteral("font: 12pt \"微软雅黑\"")));
    QCOMPARE(QApplication::palette().color(QPalette::Button), QColor(QStringLiteral("#F0F0F0")));
    QCOMPARE(QApplication::palette(f.button("pushButton")).color(QPalette::Button), QColor(QStringLiteral("#F0F0F0")));

    // The window stands in its 1-pixel frame on a cream background.
    const QImage image = f.window->grab().toImage();
    const QRect r = image.rect();
    for (const QPoint &edge : {QPoint(r.center().x(), 0), QPoint(0, r.center().y()), QPoint(r.right(), r.center().y()),
             QPoint(r.center().x(), r.bottom())})
        QCOMPARE(image.pixelColor(edge), QColor(QStringLiteral("#575757")));
    QCOMPARE(image.pixelColor(2, 2), QColor(255, 252, 244));
}

void TestPanel::startsWithoutTheThemeWhenItIsMissing()
{
    qApp->setStyleSheet(QString());
    const QPalette before(Qt::darkRed);
    QApplication::setPalette(before);
    QVERIFY(qCleanupResources_resources());
    QVERIFY(!QFile::exists(QStringLiteral(":/qss/black.css")));
    {
        PanelFixture f;
        QVERIFY(qApp->styleSheet().isEmpty());
        QCOMPARE(QApplication::palette().color(QPalette::Button), before.color(QPalette::Button));
        QVERIFY(f.openPort()); // the panel works all the same
    }
    QVERIFY(qInitResources_resources());
}

void TestPanel::supportLink()
{
    PanelFixture f;
    QLabel *link = f.label("label_13");
    QVERIFY(link->openExternalLinks());
    QCOMPARE(link->alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
    const QString text = link->text();
    QVERIFY(text.contains(QStringLiteral("color: red; text-decoration: none")));
    QRegularExpression href(QStringLiteral("href=\"(https://[^\"]+)\""));
    const auto match = href.match(text);
    QVERIFY(match.hasMatch());
    const QUrl url(match.captured(1));
    QCOMPARE(url.path(), QStringLiteral("/dvs-module"));
    QVERIFY(text.contains(QStringLiteral(">技术支持:") + url.host() + QStringLiteral("</a>")));
    QCOMPARE(Qt::mightBeRichText(text), true);
}

// Extra ports are listed after the system's, in their order, while they exist.
void TestPanel::extraPortsFollowTheSystemPorts()
{
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first")), second = dir.filePath(QStringLiteral("second"));
    for (const QString &path : {first, second}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString sep = QString(QDir::listSeparator());
    PanelFixture f(first + sep + sep + dir.filePath(QStringLiteral("missing")) + sep + second);
    QComboBox *box = f.comboBox();
    QVERIFY(box->count() >= 2);
    QCOMPARE(box->itemText(box->count() - 2), first);
    QCOMPARE(box->itemText(box->count() - 1), second);
    QCOMPARE(box->findText(dir.filePath(QStringLiteral("missing"))), -1);
}

void TestPanel::openAndClose()
{
    PanelFixture f;
    QVERIFY(f.openPort());
    QCOMPARE(f.button("pushButton")->text(), QStringLiteral("关闭串口"));
    QVERIFY(!f.comboBox()->isEnabled());
    for (const char *name : {"pushButton_2", "pushButton_3", "pushButton_4"})
        QVERIFY2(f.button(name)->isEnabled(), name);

    // The port is really open: a single refresh reaches the module.
    f.click("pushButton_3");
    QCOMPARE(f.module.readExactly(11), dvs::commandFrame(dvs::kStatusQuery));

    f.click("pushButton");
    QVERIFY(!f.button("pushButton")->isChecked());
    QCOMPARE(f.button("pushButton")->text(), QStringLiteral("打开串口"));
    QVERIFY(f.comboBox()->isEnabled());
    for (const char *name : {"pushButton_2", "pushButton_3", "pushButton_4"})
        QVERIFY2(!f.button(name)->isEnabled(), name);

    // Closed: a pump command no longer reaches the module.
    f.click("pushButton_7");
    QVERIFY(f.module.readAvailable().isEmpty());
}

// The device is listed, then unplugged before the operator presses "打开串口".
void TestPanel::failedOpeningWarnsAndReleasesTheButton()
{
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("ttyDVS"));
    QVERIFY(QFile::link(QStringLiteral("/dev/null"), link));
    PtyPanelFixture f(link);
    QVERIFY(QFile::remove(link));
    QString title, text, reason, okText;
    QMessageBox::StandardButtons buttons;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        title = box->windowTitle();
        text = dvs::plainMessage(box->text());
        reason = dvs::plainMessage(box->informativeText());
        buttons = box->standardButtons();
        okText = box->button(QMessageBox::Ok)->text();
        box->button(QMessageBox::Ok)->click();
    });
    f.pressOpen();
    QCOMPARE(title, QStringLiteral("警告"));
    QCOMPARE(text, QStringLiteral("串口打开失败！"));
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY2(reason.contains(QStringLiteral("找不到设备")) && reason.contains(link), qPrintable(reason));
    QCOMPARE(okText, QStringLiteral("确定")); // the toolkit's own button, in Chinese
    QVERIFY(!f.button("pushButton")->isChecked());
    QCOMPARE(f.button("pushButton")->text(), QStringLiteral("打开串口"));
    QVERIFY(f.comboBox()->isEnabled());
    QVERIFY(!f.button("pushButton_3")->isEnabled());
}

void TestPanel::singleRefreshFillsTheReadings_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("raw");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("shown");
    QTest::newRow("laser power, signed word") << 15 << 0xFFFF << "label_8"
                                              << "-100.01 dbm";
    QTest::newRow("Raman power, same word unsigned") << 9 << 0xFFFF << "label_196"
                                                     << "555.35 dbm";
    QTest::newRow("power 10000") << 11 << 10000 << "label_102"
                                 << "0 dbm";
    QTest::newRow("power 10001") << 13 << 10001 << "label_32"
                                 << "0.01 dbm";
    QTest::newRow("power 9000") << 15 << 9000 << "label_8"
                                << "-10 dbm";
    QTest::newRow("cooler 9950") << 39 << 9950 << "label_6"
                                 << "-5 ma";
    QTest::newRow("cooler 10123") << 49 << 10123 << "label_242"
                                  << "12.3 ma";
    QTest::newRow("module temperature 1253") << 51 << 1253 << "label_204"
                                             << "25.3 ℃";
    QTest::newRow("module temperature 0") << 51 << 0 << "label_204"
                                          << "-100 ℃";
    QTest::newRow("temperature 250") << 29 << 250 << "label_4"
                                     << "25 ℃";
    QTest::newRow("temperature 65535") << 7 << 65535 << "label_240"
                                       << "6553.5 ℃";
    QTest::newRow("current 1234") << 27 << 1234 << "label_26"
                                  << "123.4 ma";
}

void TestPanel::singleRefreshFillsTheReadings()
{
    QFETCH(int, offset);
    QFETCH(int, raw);
    QFETCH(QString, label);
    QFETCH(QString, shown);

    PanelFixture f;
    QVERIFY(f.openPort());
    f.click("pushButton_3");
    QCOMPARE(f.module.readExactly(11), dvs::commandFrame(dvs::kStatusQuery));
    const QByteArray frame = statusFrame({{offset, quint16(raw)}});
    f.module.write(frame);
    QTRY_COMPARE(f.log()->toPlainText(), QString::fromLatin1(frame.toHex()));
    QCOMPARE(f.label(label.toUtf8().constData())->text(), shown);
}

void TestPanel::statusFrameWritesAllNineteenLabels()
{
    PanelFixture f;
    QVERIFY(f.openPort());
    // Each decoded word a distinct temperature-like value; the unused words a marker.
    QVector<QPair<int, quint16>> words;
    const int offsets[] = {7, 9, 11, 13, 15, 19, 21, 23, 27, 29, 31, 33, 37, 39, 41, 43, 47, 49, 51};
    for (int offset : offsets)
        words.append({offset, quint16(10000 + offset * 10)});
    for (int unused : {17, 25, 35, 45})
        words.append({unused, quint16(4321)});
    const QByteArray frame = statusFrame(words);
    f.module.write(frame);
    QTRY_VERIFY(!f.label("label_204")->text().isEmpty());
    const QStringList expected = {
        "1007 ℃",
        "0.9 dbm",
        "1.1 dbm",
        "1.3 dbm",
        "1.5 dbm",
        "1019 ma",
        "1021 ma",
        "1023 ma",
        "1027 ma",
        "1029 ℃",
        "1031 ℃",
        "1033 ℃",
        "1037 ℃",
        "39 ma",
        "41 ma",
        "43 ma",
        "47 ma",
        "49 ma",
        "951 ℃",
    };
    for (int i = 0; i < 19; ++i)
        QCOMPARE(f.label(kValueLabels[i])->text(), expected.at(i));
    for (QLabel *l : f.window->findChildren<QLabel *>())
        QVERIFY(!l->text().contains(QStringLiteral("432")));
}

void TestPanel::autoRefresh()
{
    PanelFixture f;
    QVERIFY(f.openPort());
    const QByteArray query = dvs::commandFrame(dvs::kStatusQuery);
    // The refresh timer is coarse: it runs out within 50 ms of its second.
    // Its first query comes after a mark of 0.85 s set before the press and
    // before one of 1.15 s set after it; the next one a second later, after
    // a mark of 1.85 s set before the press.
    StatusQueries queries(f.session.link());
    const int early = queries.markAfter(850), late = queries.markAfter(1850);
    f.click("pushButton_2");
    const int onTime = queries.markAfter(1150);
    QVERIFY(f.button("pushButton_2")->isChecked());
    QCOMPARE(queries.count(), 0); // not at once
    QTRY_VERIFY_WITH_TIMEOUT(queries.reached(late), 30000);
    QCOMPARE(queries.at(early), 0);
    QCOMPARE(queries.at(onTime), 1);
    QCOMPARE(queries.at(late), 1);
    QTRY_VERIFY_WITH_TIMEOUT(queries.count() >= 2, 30000); // and the next
    QCOMPARE(f.module.readAvailable(), query.repeated(queries.count()));

    // A single refresh still goes out at once while auto refresh runs.
    f.click("pushButton_3");
    QCOMPARE(f.module.readAvailable(), query);

    // A second press stops them: none by the time the next would have come.
    f.click("pushButton_2");
    QVERIFY(!f.button("pushButton_2")->isChecked());
    QVERIFY(queries.noneWithinAnInterval());
    QVERIFY(f.module.readAvailable().isEmpty());
}

void TestPanel::closingStopsAutoRefresh()
{
    PanelFixture f;
    QVERIFY(f.openPort());
    f.click("pushButton_2");
    f.click("pushButton");
    QVERIFY(!f.button("pushButton_2")->isChecked());
    QVERIFY(!f.button("pushButton_2")->isEnabled());

    // Opening again does not resume auto refresh.
    QVERIFY(f.openPort());
    QVERIFY(!f.button("pushButton_2")->isChecked());
    StatusQueries queries(f.session.link());
    QVERIFY(queries.noneWithinAnInterval());
    QVERIFY(f.module.readAvailable().isEmpty());
}

void TestPanel::parameterQueryFillsClampedSpinBoxes()
{
    PanelFixture f;
    QVERIFY(f.openPort());
    f.click("pushButton_4");
    QCOMPARE(f.module.readExactly(11), dvs::commandFrame(dvs::kParameterQuery));
    f.module.write(parameterFrame(200, 120, 90, 0x044C));
    QTRY_COMPARE(f.spinBox("spinBox_3")->value(), 1100);
    QCOMPARE(f.spinBox("spinBox")->value(), 180); // 200 clamped to the laser's maximum
    QCOMPARE(f.spinBox("spinBox_2")->value(), 120);
    QCOMPARE(f.spinBox("spinBox_4")->value(), 90);
    // Showing set-points sends nothing back.
    QVERIFY(f.module.readAvailable().isEmpty());
}

void TestPanel::pumpButtonsLatchAcrossReopen_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("device");
    QTest::newRow("laser") << "pushButton_7" << int(dvs::Device::Laser);
    QTest::newRow("probe EDFA") << "pushButton_8" << int(dvs::Device::ProbeEdfa);
    QTest::newRow("pulse EDFA") << "pushButton_12" << int(dvs::Device::PulseEdfa);
    QTest::newRow("Raman") << "pushButton_10" << int(dvs::Device::Raman);
}

void TestPanel::pumpButtonsLatchAcrossReopen()
{
    QFETCH(QString, button);
    QFETCH(int, device);
    const QByteArray name = button.toUtf8();
    const auto d = dvs::Device(device);

    PanelFixture f;
    QVERIFY(f.openPort());
    f.click(name.constData());
    QVERIFY(f.button(name.constData())->isChecked());
    QCOMPARE(f.button(name.constData())->text(), QStringLiteral("关泵"));
    QCOMPARE(f.module.readExactly(11), dvs::commandFrame(dvs::pumpOnCode(d)));

    f.click("pushButton");
    QVERIFY(f.openPort());
    QVERIFY(f.button(name.constData())->isChecked());
    QCOMPARE(f.button(name.constData())->text(), QStringLiteral("关泵"));

    f.click(name.constData());
    QVERIFY(!f.button(name.constData())->isChecked());
    QCOMPARE(f.button(name.constData())->text(), QStringLiteral("开泵"));
    QCOMPARE(f.module.readExactly(11), dvs::commandFrame(dvs::pumpOffCode(d)));
}

void TestPanel::setButtonsSendTheSpinValue_data()
{
    QTest::addColumn<QString>("spin");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("device");
    QTest::addColumn<int>("value");
    QTest::newRow("laser 100") << "spinBox"
                               << "pushButton_5" << int(dvs::Device::Laser) << 100;
    QTest::newRow("probe EDFA 150") << "spinBox_2"
                                    << "pushButton_6" << int(dvs::Device::ProbeEdfa) << 150;
    QTest::newRow("pulse EDFA 37") << "spinBox_4"
                                   << "pushButton_11" << int(dvs::Device::PulseEdfa) << 37;
    QTest::newRow("Raman 1100") << "spinBox_3"
                                << "pushButton_9" << int(dvs::Device::Raman) << 1100;
    QTest::newRow("Raman untouched sends 0") << ""
                                             << "pushButton_9" << int(dvs::Device::Raman) << 0;
}

void TestPanel::setButtonsSendTheSpinValue()
{
    QFETCH(QString, spin);
    QFETCH(QString, button);
    QFETCH(int, device);
    QFETCH(int, value);

    PanelFixture f;
    QVERIFY(f.openPort());
    if (!spin.isEmpty())
        f.spinBox(spin.toUtf8().constData())->setValue(value);
    f.click(button.toUtf8().constData());
    QCOMPARE(f.module.readExactly(11), dvs::commandFrame(dvs::setPointCode(dvs::Device(device)), quint16(value)));
}

void TestPanel::unknownFrameTouchesOnlyTheLog()
{
    PanelFixture f;
    QVERIFY(f.openPort());
    f.module.write(statusFrame({{7, 253}}));
    QTRY_COMPARE(f.label("label_240")->text(), QStringLiteral("25.3 ℃"));
    f.spinBox("spinBox_2")->setValue(42);

    // A 12-byte frame of type 5.
    const QByteArray unknown = QByteArray::fromHex("aa55ffffff0105") + QByteArray::fromHex("0102030405");
    f.module.write(unknown);
    QTRY_COMPARE(f.log()->toPlainText(), QStringLiteral("aa55ffffff01050102030405"));
    QCOMPARE(f.label("label_240")->text(), QStringLiteral("25.3 ℃"));
    QCOMPARE(f.spinBox("spinBox_2")->value(), 42);
}

void TestPanel::shortFramesAreShownButNotDecoded()
{
    PanelFixture f;
    QVERIFY(f.openPort());
    f.spinBox("spinBox")->setValue(7);

    // A status frame with room for only a few words, and a parameter frame with L = 1.
    const QByteArray shortStatus = dvs::responseFrame(dvs::kStatusQuery, QByteArray::fromHex("00fa00fa00fa00fa00fa"));
    f.module.write(shortStatus);
    QTRY_COMPARE(f.log()->toPlainText(), QString::fromLatin1(shortStatus.toHex()));
    for (const char *name : kValueLabels)
        QVERIFY(f.label(name)->text().isEmpty());

    const QByteArray shortParameters = dvs::responseFrame(dvs::kParameterQuery, QByteArray::fromHex("0064006400"));
    f.module.write(shortParameters);
    QTRY_COMPARE(f.log()->toPlainText(), QString::fromLatin1(shortParameters.toHex()));
    QCOMPARE(f.spinBox("spinBox")->value(), 7);
}

void TestPanel::logShowsOnlyTheLatestFrameFromItsStart()
{
    PanelFixture f;
    QVERIFY(f.openPort());
    // The longest frame wraps over several lines; the operator scrolls and selects in it.
    const QByteArray longest = dvs::responseFrame(dvs::kStatusQuery, QByteArray(259, '\x5a'));
    f.module.write(longest);
    QTRY_COMPARE(f.log()->toPlainText(), QString::fromLatin1(longest.toHex()));
    f.log()->resize(200, 60);
    QTextCursor selection = f.log()->textCursor();
    selection.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    f.log()->setTextCursor(selection);
    QVERIFY(f.log()->verticalScrollBar()->value() > 0);
    // Lines typed in by the operator go as well.
    QTextCursor typing(f.log()->document());
    typing.movePosition(QTextCursor::End);
    typing.insertText(QStringLiteral("\ntyped\nlines"));

    const QByteArray next = statusFrame({{7, 253}});
    f.module.write(next);
    QTRY_COMPARE(f.log()->toPlainText(), QString::fromLatin1(next.toHex()));
    QCOMPARE(f.log()->document()->blockCount(), 1);
    QCOMPARE(f.log()->textCursor().position(), 0);
    QVERIFY(!f.log()->textCursor().hasSelection());
    QCOMPARE(f.log()->verticalScrollBar()->value(), 0);
    QVERIFY(!f.log()->document()->isUndoAvailable());
    QVERIFY(!f.log()->document()->isModified());
}

void TestPanel::debugLines()
{
    dvs::showFrameLines(); // off unless asked for (tst_framelog)
    PanelFixture f;
    QVERIFY(f.openPort());
    capturedDebug.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureDebug);

    f.module.write(statusFrame({{27, 1234}, {31, 253}}));
    QTRY_COMPARE(f.label("label_26")->text(), QStringLiteral("123.4 ma"));
    const QStringList afterStatus = capturedDebug;

    const QByteArray parameters = parameterFrame(1, 2, 3, 4);
    f.module.write(parameters);
    QTRY_COMPARE(f.spinBox("spinBox_3")->value(), 4);
    const QStringList afterParameters = capturedDebug.mid(afterStatus.size());

    f.module.write(QByteArray::fromHex("aa55ffffff0105") + QByteArray(5, '\1'));
    QTRY_VERIFY(f.log()->toPlainText().startsWith(QStringLiteral("aa55ffffff0105")));
    const int afterUnknown = capturedDebug.size();
    qInstallMessageHandler(previous);

    QCOMPARE(afterStatus, QStringList({QStringLiteral("探测edfa电流 123.4"), QStringLiteral("脉冲edfa温度 25.3")}));
    QCOMPARE(afterParameters, QStringList({QString::fromLatin1(parameters.toHex())}));
    QCOMPARE(afterUnknown, afterStatus.size() + afterParameters.size());
    QLoggingCategory::setFilterRules(QString());
}

void TestPanel::lostDeviceReleasesThePanel()
{
    PtyPanelFixture f;
    QVERIFY(f.openPort());
    f.click("pushButton_2");
    f.module.closeMaster();
    QTRY_VERIFY_WITH_TIMEOUT(!f.button("pushButton")->isChecked(), 5000);
    QCOMPARE(f.button("pushButton")->text(), QStringLiteral("打开串口"));
    QVERIFY(f.comboBox()->isEnabled());
    QVERIFY(!f.button("pushButton_2")->isChecked());
    QVERIFY(!f.button("pushButton_3")->isEnabled());
    // Told in words, with the port's name and the reason, in a box that does not block the window.
    QVERIFY2(f.noticeText().contains(f.module.devicePath()) && f.noticeText().contains(QStringLiteral("断开")),
        qPrintable(f.noticeText()));
    QVERIFY(!f.notice()->isModal());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);

    // Nothing keeps spinning once the panel has let go of the device.
    const double before = cpuSeconds();
    QTest::qWait(1000);
    const double used = cpuSeconds() - before;
    QVERIFY2(used < 0.3, qPrintable(QString::number(used)));
}

QTEST_MAIN(TestPanel)
#include "tst_panel.moc"
