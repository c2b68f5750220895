// The panel as a careless operator and a hostile machine meet it: typed
// set-points, buttons pressed with no port, a second program on the line,
// devices that come, go and come back, a silent module, a port that cannot
// be opened, a settings store that cannot be written.
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "alarms/alarmjournal.h"
#include "device/protocol.h"
#include "panel/panelsettings.h"
#include "panel/translations.h"
#include "tests/panel/panelfixture.h"
#include "tests/support/frames.h"
#include "tests/support/secondreader.h"

namespace {

QByteArray statusFrameWithLaserTemperature(quint16 raw)
{
    return dvs::testing::statusFrame(dvs::StatusField::LaserTemperature, raw);
}

// A device path that can vanish and come back, as /dev/serial/by-id/... does
// when an adapter is unplugged and plugged in again: a symbolic link to the
// current pseudo-terminal.
class ReplugPath
{
public:
    ReplugPath()
        : m_path(m_dir.filePath(QStringLiteral("ttyDVS")))
    { }
    QString path() const { return m_path; }
    bool plugInto(const PtyModule &module) { return QFile::link(module.devicePath(), m_path); }
    bool unplug() { return QFile::remove(m_path); }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

QStringList capturedWarnings;
void captureWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg)
        capturedWarnings << message;
}

// Answers the modal box that opening shows on failure; hands back its reason and button text.
struct FailureBox {
    QString text, reason, okText;
    void answerNextBox()
    {
        QTimer::singleShot(0, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            text = dvs::plainMessage(box->text());
            reason = dvs::plainMessage(box->informativeText());
            okText = box->button(QMessageBox::Ok)->text();
            box->button(QMessageBox::Ok)->click();
        });
    }
};

} // namespace

class TestPanelHazards : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void typedSetPointIsSentExactlyOrNotAtAll_data();
    void typedSetPointIsSentExactlyOrNotAtAll();
    void enterInTheBoxSendsAsTheButtonDoes();
    void stepsStillChangeTheValue();
    void commandButtonsWaitForAnOpenPort();
    void secondReaderOnTheLineKeepsThePortOpen();
    void portListFollowsDevicesWhileClosed();
    void portListRestsWhileOpen();
    void replugReopensAndResumesAutoRefresh();
    void operatorEndsTheWaitForAReplug();
    void readingsTurnStaleAfterSilenceAndOnClose();
    void openFailureSaysWhy_data();
    void openFailureSaysWhy();
    void settingsRememberPortAndPlace();
    void unwritableSettingsChangeNothing();
    void journalFailureToldInTheWindowsLanguage_data();
    void journalFailureToldInTheWindowsLanguage();
    void refusedLimitsToldInTheWindowsLanguage_data();
    void refusedLimitsToldInTheWindowsLanguage();

private:
    QTemporaryDir m_settingsDir;
};

void TestPanelHazards::initTestCase()
{
    dvs::installTranslations(qApp);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
    QCoreApplication::setOrganizationName(QStringLiteral("dvs-test"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_panelhazards"));
}

void TestPanelHazards::init()
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
    QSettings().clear();
}

void TestPanelHazards::typedSetPointIsSentExactlyOrNotAtAll_data()
{
    QTest::addColumn<QString>("spin");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("device");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("sent"); // -1: nothing goes out

    struct Row {
        const char *spin, *button, *name;
        dvs::Device device;
        int maximum;
    };
    const Row rows[] = {
        {"spinBox", "pushButton_5", "laser", dvs::Device::Laser, 180},
        {"spinBox_2", "pushButton_6", "probe EDFA", dvs::Device::ProbeEdfa, 150},
        {"spinBox_4", "pushButton_11", "pulse EDFA", dvs::Device::PulseEdfa, 150},
        {"spinBox_3", "pushButton_9", "Raman", dvs::Device::Raman, 1100},
    };
    for (const Row &row : rows) {
        for (const char *typed : {"999", "181", "12.7", "", "abc", "-5", "150"}) {
            bool whole = false;
            const int number = QString::fromLatin1(typed).toInt(&whole);
            const int sent = whole && number >= 0 && number <= row.maximum ? number : -1;
            QTest::addRow("%s \"%s\"", row.name, typed)
                << row.spin << row.button << int(row.device) << QString::fromLatin1(typed) << sent;
        }
    }
}

// What the operator typed stays in view; "确定" sends it exactly when it is a
// whole number in range, else nothing, and the box says why.
void TestPanelHazards::typedSetPointIsSentExactlyOrNotAtAll()
{
    QFETCH(QString, spin);
    QFETCH(QString, button);
    QFETCH(int, device);
    QFETCH(QString, typed);
    QFETCH(int, sent);

    PanelFixture f;
    QVERIFY(f.openPort());
    dvs::SetPointSpinBox *box = f.spinBox(spin.toUtf8().constData());
    box->setValue(42); // a value an emptied or garbled box must not send again
    QTest::mouseClick(box, Qt::LeftButton);
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, typed);
    QCOMPARE(box->text(), typed);

    f.click(button.toUtf8().constData()); // the mouse takes the focus from the box
    const QByteArray wire = f.module.readAvailable();
    if (sent < 0) {
        QVERIFY2(wire.isEmpty(), wire.toHex().constData());
        QCOMPARE(box->text(), typed); // still what was typed
        QVERIFY(box->isMarked());
        const QString maximum = QString::number(box->maximum());
        QVERIFY2(box->toolTip().contains(QStringLiteral("0 到 ") + maximum) && box->toolTip().contains("整"),
            qPrintable(box->toolTip()));
    } else {
        QCOMPARE(wire, dvs::commandFrame(dvs::setPointCode(dvs::Device(device)), quint16(sent)));
        QCOMPARE(box->value(), sent);
        QVERIFY(!box->isMarked());
        QVERIFY(box->toolTip().isEmpty());
    }
}

void TestPanelHazards::enterInTheBoxSendsAsTheButtonDoes()
{
    PanelFixture f;
    QVERIFY(f.openPort());
    dvs::SetPointSpinBox *box = f.spinBox("spinBox_3");
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("12.7"));
    QTest::keyClick(box, Qt::Key_Return);
    QVERIFY(f.module.readAvailable().isEmpty());
    QCOMPARE(box->text(), QStringLiteral("12.7"));
    QVERIFY(box->isMarked());

    // Correcting the text ends the mark; Enter then sends it.
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Backspace);
    QVERIFY(!box->isMarked());
    QTest::keyClick(box, Qt::Key_Enter);
    QCOMPARE(f.module.readExactly(11), dvs::commandFrame(dvs::setPointCode(dvs::Device::Raman), 12));

    // With the port closed, Enter sends nothing (the row's "确定" waits too).
    f.click("pushButton");
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Enter);
    QVERIFY(f.module.readAvailable().isEmpty());

    // Opened again (after closing twice), Enter still sends the value once.
    QVERIFY(f.openPort());
    f.click("pushButton");
    QVERIFY(f.openPort());
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Enter);
    QCOMPARE(f.module.readAvailable(), dvs::commandFrame(dvs::setPointCode(dvs::Device::Raman), 12));
}

void TestPanelHazards::stepsStillChangeTheValue()
{
    PanelFixture f;
    QVERIFY(f.openPort());
    dvs::SetPointSpinBox *box = f.spinBox("spinBox");
    box->setValue(178);
    box->setFocus();
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(box->value(), 180);
    QCOMPARE(box->text(), QStringLiteral("180"));
    QWheelEvent wheel(QPointF(5, 5), QPointF(box->mapToGlobal(QPoint(5, 5))), QPoint(), QPoint(0, -120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(box, &wheel);
    QCOMPARE(box->value(), 179);
    f.click("pushButton_5");
    QCOMPARE(f.module.readExactly(11), dvs::commandFrame(dvs::setPointCode(dvs::Device::Laser), 179));
}

// No press can change what a button shows without its command going out.
void TestPanelHazards::commandButtonsWaitForAnOpenPort()
{
    PanelFixture f;
    const char *const commandButtons[] = {"pushButton_5", "pushButton_6", "pushButton_9", "pushButton_11",
        "pushButton_7", "pushButton_8", "pushButton_10", "pushButton_12"};
    for (const char *name : commandButtons) {
        QVERIFY2(!f.button(name)->isEnabled(), name);
        f.click(name);
    }
    QCOMPARE(f.button("pushButton_7")->text(), QStringLiteral("开泵"));
    QVERIFY(!f.button("pushButton_7")->isChecked());

    QVERIFY(f.openPort());
    for (const char *name : commandButtons)
        QVERIFY2(f.button(name)->isEnabled(), name);
    f.click("pushButton_7");
    QCOMPARE(f.module.readExactly(11), dvs::commandFrame(dvs::pumpOnCode(dvs::Device::Laser)));

    // Closed again: disabled, and still showing the pump as switched on.
    f.click("pushButton");
    QVERIFY(!f.button("pushButton_7")->isEnabled());
    QVERIFY(f.button("pushButton_7")->isChecked());
    QCOMPARE(f.button("pushButton_7")->text(), QStringLiteral("关泵"));
    f.click("pushButton_7");
    QVERIFY(f.button("pushButton_7")->isChecked());
    QVERIFY(f.module.readAvailable().isEmpty());
}

// Another program reading the same device takes some of the bytes, so some
// of the panel's reads find nothing: no reason to close the port. The
// answers that do reach the panel are shown.
void TestPanelHazards::secondReaderOnTheLineKeepsThePortOpen()
{
    PtyPanelFixture f;
    SecondReader other(f.module.devicePath());
    if (!other.isOpen())
        QSKIP("the device cannot be opened a second time here");
    QVERIFY(f.openPort());
    for (quint16 raw = 200; raw < 220; ++raw) {
        f.module.writeNow(statusFrameWithLaserTemperature(raw));
        QTest::qWait(10);
    }
    QVERIFY(other.bytesTaken() > 0);
    QTest::qWait(200);
    QVERIFY(f.button("pushButton")->isChecked());
    QCOMPARE(f.button("pushButton")->text(), QStringLiteral("关闭串口"));
    QVERIFY(f.noticeText().isEmpty());

    other.stop();
    f.click("pushButton_3");
    f.module.write(statusFrameWithLaserTemperature(253));
    QTRY_COMPARE_WITH_TIMEOUT(f.label("label_4")->text(), QStringLiteral("25.3 ℃"), 3000);
}

// A pseudo-terminal made after start stands for an adapter plugged in: it
// shows up in the list without a restart, and goes when it goes.
void TestPanelHazards::portListFollowsDevicesWhileClosed()
{
    ReplugPath later;
    PtyPanelFixture f(QStringList {later.path()});
    dvs::PortComboBox *box = f.child<dvs::PortComboBox>("comboBox");
    QCOMPARE(box->findText(later.path()), -1);
    // The operator's choice: the first extra port.
    box->setCurrentIndex(box->findText(f.module.devicePath()));

    PtyModule plugged;
    QVERIFY(later.plugInto(plugged));
    QTRY_VERIFY_WITH_TIMEOUT(box->findText(later.path()) >= 0, 5000); // by the 2 s refresh
    QCOMPARE(box->itemText(box->count() - 1), later.path());
    QCOMPARE(box->currentText(), f.module.devicePath());

    const QString tip = box->itemData(box->count() - 1, Qt::ToolTipRole).toString();
    for (const char *field : {"描述", "制造商", "VID:PID", "序列号"})
        QVERIFY2(tip.contains(QString::fromUtf8(field)), qPrintable(tip));

    QVERIFY(later.unplug());
    box->showPopup(); // dropping the list down refreshes it at once
    QCOMPARE(box->findText(later.path()), -1);
    QCOMPARE(box->currentText(), f.module.devicePath());
    box->hidePopup();
}

void TestPanelHazards::portListRestsWhileOpen()
{
    ReplugPath later;
    PtyPanelFixture f(QStringList {later.path()});
    QVERIFY(f.openPort());
    PtyModule plugged;
    QVERIFY(later.plugInto(plugged));
    // The list is looked at every 2 s while the port is closed: a look still
    // going on would have come by now.
    QVERIFY(runTimersDueWithin(2200));
    QCOMPARE(f.comboBox()->findText(later.path()), -1);
    f.click("pushButton");
    QTRY_VERIFY_WITH_TIMEOUT(f.comboBox()->findText(later.path()) >= 0, 5000);
}

// The adapter is pulled while the auto refresh runs, and plugged in again:
// the panel opens the same device by itself, refreshes again, and tells both.
void TestPanelHazards::replugReopensAndResumesAutoRefresh()
{
    ReplugPath device;
    auto first = std::make_unique<PtyModule>();
    QVERIFY(device.plugInto(*first));
    PtyPanelFixture f(device.path());
    QVERIFY(f.openPort());
    f.click("pushButton_7");
    QCOMPARE(first->readExactly(11), dvs::commandFrame(dvs::pumpOnCode(dvs::Device::Laser)));
    f.click("pushButton_2");

    first->closeMaster();
    QVERIFY(device.unplug());
    QTRY_VERIFY_WITH_TIMEOUT(!f.button("pushButton")->isChecked(), 3000);
    QVERIFY(f.noticeText().contains(device.path()));

    PtyModule second;
    QVERIFY(device.plugInto(second));
    QTRY_VERIFY_WITH_TIMEOUT(f.button("pushButton")->isChecked(), 4000);
    QCOMPARE(f.button("pushButton")->text(), QStringLiteral("关闭串口"));
    QVERIFY(f.button("pushButton_2")->isChecked());
    QVERIFY2(f.noticeText().contains(device.path()) && f.noticeText().contains(QStringLiteral("重新")),
        qPrintable(f.noticeText()));
    // The auto refresh runs again: a status query within its interval.
    QCOMPARE(second.readExactly(11, 3000), dvs::commandFrame(dvs::kStatusQuery));
    // The pump button kept its latched state.
    QVERIFY(f.button("pushButton_7")->isChecked());
    QCOMPARE(f.button("pushButton_7")->text(), QStringLiteral("关泵"));
}

// After a loss the operator opens another port: the panel no longer waits
// for the lost one, and does not jump back to it when it returns.
void TestPanelHazards::operatorEndsTheWaitForAReplug()
{
    ReplugPath device;
    auto first = std::make_unique<PtyModule>();
    QVERIFY(device.plugInto(*first));
    PtyModule other;
    PtyPanelFixture f(device.path() + QDir::listSeparator() + other.devicePath());
    f.comboBox()->setCurrentIndex(f.comboBox()->findText(device.path()));
    f.click("pushButton");
    QVERIFY(f.button("pushButton")->isChecked());

    first->closeMaster();
    QVERIFY(device.unplug());
    QTRY_VERIFY_WITH_TIMEOUT(!f.button("pushButton")->isChecked(), 3000);
    QVERIFY(!f.noticeText().isEmpty());
    f.comboBox()->setCurrentIndex(f.comboBox()->findText(other.devicePath()));
    f.click("pushButton");
    QVERIFY(f.button("pushButton")->isChecked());
    // The notice promising to reopen the lost device goes with the wait.
    QCOMPARE(f.noticeText(), QString());

    PtyModule back;
    QVERIFY(device.plugInto(back));
    // A lost device is looked for every 0.5 s while the panel waits for it:
    // a wait still going on would have found it by now.
    QVERIFY(runTimersDueWithin(700));
    f.click("pushButton_3");
    QCOMPARE(other.readExactly(11), dvs::commandFrame(dvs::kStatusQuery));
    QVERIFY(back.readFor(100).isEmpty());

    // Once the operator closes the other port, the panel does not open the
    // device it lost earlier by itself: the wait ended with the operator's choice.
    f.click("pushButton");
    QVERIFY(!f.button("pushButton")->isChecked());
    QVERIFY(runTimersDueWithin(700));
    QVERIFY(!f.button("pushButton")->isChecked());
    QCOMPARE(f.comboBox()->currentText(), other.devicePath());
    f.click("pushButton");
    QVERIFY(f.button("pushButton")->isChecked());
    f.click("pushButton_3");
    QCOMPARE(other.readExactly(11), dvs::commandFrame(dvs::kStatusQuery));
    QVERIFY(back.readFor(100).isEmpty());
}

// The readings look stale when the module has been silent for 3 s under the
// auto refresh, and at once when the port closes; the next frame ends it.
void TestPanelHazards::readingsTurnStaleAfterSilenceAndOnClose()
{
    PanelFixture f;
    QVERIFY(f.openPort());
    QLabel *label = f.label("label_4");
    f.click("pushButton_3");
    f.module.write(statusFrameWithLaserTemperature(253));
    QTRY_COMPARE(label->text(), QStringLiteral("25.3 ℃"));
    const QString shownAt = QTime::currentTime().toString(QStringLiteral("HH:mm"));
    QVERIFY(!label->property("stale").toBool());

    // Auto refresh; the module stays silent. The marker's 3 s, a coarse
    // timer, cannot run out before a precise one of 2.5 s started after it
    // (however late a loaded machine runs both): the readings are still live
    // then, and stale some time later.
    f.click("pushButton_2");
    bool staleEarly = true;
    QTimer::singleShot(2500, Qt::PreciseTimer, label, [&] { staleEarly = label->property("stale").toBool(); });
    QTRY_VERIFY_WITH_TIMEOUT(label->property("stale").toBool(), 10000);
    QVERIFY(!staleEarly);
    QVERIFY2(label->toolTip().contains(shownAt), qPrintable(label->toolTip()));
    QCOMPARE(label->text(), QStringLiteral("25.3 ℃")); // still there, shown as stale
    QVERIFY(f.label("label_204")->property("stale").toBool());

    f.module.write(statusFrameWithLaserTemperature(254));
    QTRY_COMPARE(label->text(), QStringLiteral("25.4 ℃"));
    QVERIFY(!label->property("stale").toBool());
    QVERIFY(label->toolTip().isEmpty());

    f.click("pushButton"); // closing: stale at once
    QVERIFY(label->property("stale").toBool());
}

void TestPanelHazards::openFailureSaysWhy_data()
{
    QTest::addColumn<QString>("cause");
    QTest::newRow("no such device") << "missing";
    QTest::newRow("permission denied") << "permission";
    QTest::newRow("held by another program") << "held";
}

void TestPanelHazards::openFailureSaysWhy()
{
    QFETCH(QString, cause);
    PtyPanelFixture f;
    const QString path = f.module.devicePath();
    QProcess holder;
    QString lockFile;
    QVERIFY(f.comboBox()->findText(path) >= 0);
    if (cause == QLatin1String("missing")) {
        f.module.closeMaster(); // the pseudo-terminal's device file goes with its master
        QTRY_VERIFY(!QFileInfo::exists(path));
    } else if (cause == QLatin1String("permission")) {
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0600) == 0);
        QVERIFY(::chown(QFile::encodeName(path).constData(), 0, 0) == 0 || ::geteuid() != 0);
    } else {
        // Another program holds the device and names itself in the lock file, as the toolkit's
        // serial port does: pid, program, host.
        holder.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(holder.waitForStarted());
        lockFile = QStringLiteral("/run/lock/LCK..") + path.mid(5).replace(QLatin1Char('/'), QLatin1Char('_'));
        QFile lock(lockFile);
        if (!lock.open(QIODevice::WriteOnly))
            QSKIP("no lock directory to write to");
        lock.write(QByteArray::number(holder.processId()) + "\nsleep\n" + QSysInfo::machineHostName().toUtf8() + '\n');
    }

    FailureBox box;
    box.answerNextBox();
    // As a user outside the device's group (root passes every permission check).
    const bool dropRoot = cause == QLatin1String("permission") && ::geteuid() == 0;
    if (dropRoot)
        QVERIFY(::setegid(65534) == 0 && ::seteuid(65534) == 0);
    f.pressOpen();
    if (dropRoot)
        QVERIFY(::seteuid(0) == 0 && ::setegid(0) == 0);
    if (!lockFile.isEmpty())
        QFile::remove(lockFile);
    holder.kill();
    holder.waitForFinished();

    QCOMPARE(box.text, QStringLiteral("串口打开失败！"));
    QCOMPARE(box.okText, QStringLiteral("确定"));
    QVERIFY(box.reason.contains(path));
    if (cause == QLatin1String("missing"))
        QVERIFY2(box.reason.contains(QStringLiteral("找不到设备")), qPrintable(box.reason));
    else if (cause == QLatin1String("permission"))
        // root:root 0600: no group may be joined (never root); the device's permissions must change.
        QVERIFY2(box.reason.contains(QStringLiteral("没有权限")) && box.reason.contains(QStringLiteral("udev")) &&
                box.reason.contains(QStringLiteral("dialout")) && box.reason.contains(QStringLiteral("重新登录")) &&
                !box.reason.contains(QStringLiteral("-aG root")),
            qPrintable(box.reason));
    else
        QVERIFY2(box.reason.contains(QStringLiteral("占用")) && box.reason.contains(QStringLiteral("sleep")),
            qPrintable(box.reason));
    QVERIFY(!f.button("pushButton")->isChecked());
}

void TestPanelHazards::settingsRememberPortAndPlace()
{
    PtyModule spare;
    {
        PtyPanelFixture f(QStringList {spare.devicePath()});
        f.comboBox()->setCurrentIndex(f.comboBox()->findText(f.module.devicePath()));
        f.click("pushButton");
        QVERIFY(f.button("pushButton")->isChecked());
        f.window->move(123, 77);
        const QPoint place = f.window->pos();
        // Stored once the window has settled there.
        QTRY_VERIFY(dvs::settings::windowPosition() == place);
        // The next start: the port opened last is chosen, the window is where it was.
        const QString sep = QString(QDir::listSeparator());
        PtyPanelFixture next(spare.devicePath() + sep + f.module.devicePath());
        QCOMPARE(next.comboBox()->currentText(), f.module.devicePath());
        QCOMPARE(next.window->pos(), place);
    }
}

// A store that cannot be written (its directory cannot be made): the panel
// works as before, and says so once on the debug channel.
void TestPanelHazards::unwritableSettingsChangeNothing()
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, blocker.fileName() + QStringLiteral("/config"));

    capturedWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureWarnings);
    {
        PanelFixture f;
        QVERIFY(f.openPort());
        f.click("pushButton_3");
        QCOMPARE(f.module.readExactly(11), dvs::commandFrame(dvs::kStatusQuery));
        f.window->move(50, 60);
        QVERIFY(runTimersDueWithin(400)); // the place is stored 0.3 s after the last move
        f.click("pushButton");
        QVERIFY(f.openPort());
    }
    qInstallMessageHandler(previous);
    const QStringList aboutSettings = capturedWarnings.filter(QStringLiteral("settings"));
    QVERIFY2(aboutSettings.size() == 1, qPrintable(capturedWarnings.join('\n')));
}

void TestPanelHazards::journalFailureToldInTheWindowsLanguage_data()
{
    QTest::addColumn<bool>("folder"); // the folder cannot be made, else the file cannot be written
    QTest::addColumn<QString>("lead");
    QTest::newRow("folder") << true << QStringLiteral("无法创建报警日志的文件夹 ");
    QTest::newRow("file") << false << QStringLiteral("报警日志 ");
}

// The alarm journal cannot write: the operator reads our words in the
// window's language and the system's reason after them, nothing of ours in
// English (the log's text stays English).
void TestPanelHazards::journalFailureToldInTheWindowsLanguage()
{
    QFETCH(bool, folder);
    QFETCH(QString, lead);
    // The session's journal goes where the user's data goes.
    QTemporaryDir dir;
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));
    const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", dataHome); });
    const QString journalFolder = dvs::AlarmJournal::defaultFolder();
    QVERIFY(journalFolder.startsWith(dir.path()));
    QString reason;
    if (folder) {
        // A file where a folder above the journal's should be.
        QFile blocker(QFileInfo(journalFolder).path());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        reason = qt_error_string(ENOTDIR);
    } else {
        // A folder in the place of the day's file.
        QVERIFY(QDir().mkpath(dvs::AlarmJournal(journalFolder).pathFor(QDate::currentDate())));
        reason = qt_error_string(EISDIR);
    }
    PanelFixture f;
    dvs::AlarmJournal *journal = f.session.journal();
    dvs::AlarmTransition t;
    t.alarm = 0;
    t.time = QDateTime::currentDateTime();
    journal->record(t);
    journal->flush();
    QMessageBox *box = nullptr;
    QTRY_VERIFY((box = f.window->findChild<QMessageBox *>(QStringLiteral("alarmNotice"))));
    const QString text = box->text();
    QVERIFY2(text.startsWith(lead) && text.endsWith(QStringLiteral("原因：") + reason), qPrintable(text));
    QVERIFY2(!text.contains(QLatin1String("cannot")), qPrintable(text));
}

void TestPanelHazards::refusedLimitsToldInTheWindowsLanguage_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("detail"); // after the file's path
    QTest::newRow("limits in the wrong order")
        << QByteArray(R"({"version": 1, "readings": {"laser_temperature_C": {"lo": 70, "hi": 60}}})")
        << QStringLiteral("readings.laser_temperature_C.lo：lo（70）高于 hi（60）");
    QTest::newRow("a string for a number")
        << QByteArray(R"({"version": 1, "readings": {"laser_temperature_C": {"hi": "60"}}})")
        << QStringLiteral("readings.laser_temperature_C.hi：应为数字，而不是字符串“60”");
    QTest::newRow("no version") << QByteArray(R"({"readings": {}})")
                                << QStringLiteral("version：缺失（本程序写入版本 1）");
    // A folder where the file should be: the reason is ours, in Chinese too.
    QTest::newRow("a folder") << QByteArray() << QStringLiteral("无法读取：不是普通文件");
}

// A limits file refused at the start: the window says why in its language
// (dvs-ctl and the bridge say the same in English), naming the field.
void TestPanelHazards::refusedLimitsToldInTheWindowsLanguage()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, detail);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("limits.json"));
    QFile limits(path);
    if (file.isEmpty())
        QVERIFY(QDir().mkdir(path));
    else
        QVERIFY(limits.open(QIODevice::WriteOnly) && limits.write(file) == file.size());
    limits.close();
    dvs::Session session;
    QVERIFY(!session.loadLimits(path));
    Widget window(session.panelParts());
    window.show();
    QMessageBox *box = nullptr;
    QTRY_VERIFY((box = window.findChild<QMessageBox *>(QStringLiteral("alarmNotice"))));
    const QString separator = file.isEmpty() ? QStringLiteral("：") : QStringLiteral(": ");
    QCOMPARE(
        box->text(), QStringLiteral("报警限值文件有误，未采用，沿用原有限值：%1%2%3").arg(path, separator, detail));
}

QTEST_MAIN(TestPanelHazards)
#include "tst_panelhazards.moc"
