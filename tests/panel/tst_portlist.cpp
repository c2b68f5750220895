// The port list's network ports: named in DVS_EXTRA_PORTS (their colons are
// no separators), added in the small dialog of the list's context menu
// (refused until the address has the form tcp://HOST:PORT), remembered in
// the settings for the next start, and removed again.
#include <QAction>
#include <QDir>
#include <QInputDialog>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

#include "device/portaccess.h"
#include "panel/panelsettings.h"
#include "panel/portcombobox.h"
#include "panel/portlist.h"
#include "panel/portscan.h"

namespace {

QStringList entries(const QComboBox &box)
{
    QStringList names;
    for (int i = 0; i < box.count(); ++i)
        names << box.itemText(i);
    return names;
}

// Answers the dialogs the list opens, one step each time one is shown.
class DialogHand : public QObject
{
public:
    explicit DialogHand(QList<std::function<void(QInputDialog *)>> steps)
        : m_steps(std::move(steps))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = qobject_cast<QInputDialog *>(watched);
        if (dialog && event->type() == QEvent::Show && !m_steps.isEmpty()) {
            const auto step = m_steps.takeFirst();
            QTimer::singleShot(0, dialog, [dialog, step] { step(dialog); });
        }
        return false;
    }

private:
    QList<std::function<void(QInputDialog *)>> m_steps;
};

} // namespace

class TestPortList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        QCoreApplication::setOrganizationName(QStringLiteral("dvs-test"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_portlist"));
    }
    void init() { dvs::settings::setNetworkPorts({}); }
    void cleanup() { qunsetenv("DVS_EXTRA_PORTS"); }

    void extraPortsKeepTheirColons_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("paths") << "/dev/pts/3:/dev/ttyACM0" << QStringList {"/dev/pts/3", "/dev/ttyACM0"};
        QTest::newRow("a network port between paths")
            << "/dev/pts/3:tcp://10.1.2.3:4001:/dev/pts/4"
            << QStringList {"/dev/pts/3", "tcp://10.1.2.3:4001", "/dev/pts/4"};
        QTest::newRow("two network ports")
            << "tcp://a:1:tcp://b.example:2" << QStringList {"tcp://a:1", "tcp://b.example:2"};
        QTest::newRow("a network port without its port number")
            << "tcp://host:/dev/pts/1" << QStringList {"tcp://host", "/dev/pts/1"};
        QTest::newRow("a capture") << "replay:/tmp/site.cap:/dev/pts/2"
                                   << QStringList {"replay:/tmp/site.cap", "/dev/pts/2"};
        QTest::newRow("empty pieces") << "::/dev/pts/5::" << QStringList {"/dev/pts/5"};
    }
    void extraPortsKeepTheirColons()
    {
        QFETCH(QString, variable);
        QFETCH(QStringList, names);
        qputenv("DVS_EXTRA_PORTS", variable.toUtf8());
        QCOMPARE(dvs::extraPortPaths(), names);
    }

    // A network port is listed whether a server answers or not (that shows
    // at the open); a device path and a capture only while they exist.
    void listsNetworkPortsAndExistingFiles()
    {
        QTemporaryDir dir;
        const QString capture = dir.filePath(QStringLiteral("site.cap"));
        QFile(capture).open(QIODevice::WriteOnly);
        qputenv("DVS_EXTRA_PORTS",
            QStringLiteral("tcp://10.1.2.3:4001:/nonexistent/tty:replay:%1:replay:/nonexistent.cap")
                .arg(capture)
                .toUtf8());
        dvs::settings::setNetworkPorts({QStringLiteral("tcp://10.1.2.3:4001"), QStringLiteral("tcp://box:2000")});
        dvs::PortComboBox box;
        dvs::PortList list(&box);
        const QStringList names = entries(box);
        QCOMPARE(names.filter(QStringLiteral("tcp://10.1.2.3:4001")).size(), 1); // listed once
        QVERIFY(names.contains(QStringLiteral("tcp://box:2000")));
        QVERIFY(names.contains(QStringLiteral("replay:") + capture));
        QVERIFY(!names.contains(QStringLiteral("/nonexistent/tty")));
        QVERIFY(!names.contains(QStringLiteral("replay:/nonexistent.cap")));
    }

    // The list follows the machine from scans on another thread: a port that
    // appears is listed after a scan that ends while the port is closed, and
    // a scan that ends while it is open leaves the list alone.
    void scansOnAnotherThreadRefreshTheClosedList()
    {
        QTemporaryDir dir;
        const QString device = dir.filePath(QStringLiteral("ttyPLUGGED"));
        qputenv("DVS_EXTRA_PORTS", device.toUtf8());
        dvs::PortScan scan;
        dvs::PortComboBox box;
        dvs::PortList list(&box, &scan);
        QVERIFY(!entries(box).contains(device));
        QFile(device).open(QIODevice::WriteOnly);

        QSignalSpy ended(&scan, &dvs::PortScan::finished);
        list.setPortOpen(true);
        scan.start();
        QVERIFY(ended.wait(10000));
        QVERIFY(!entries(box).contains(device));

        list.setPortOpen(false);
        scan.start();
        QVERIFY(ended.wait(10000));
        QVERIFY(entries(box).contains(device));
    }

    // The list's own 2-second refresh, with no scan handed in.
    void aPluggedPortShowsUpWithinSeconds()
    {
        QTemporaryDir dir;
        const QString device = dir.filePath(QStringLiteral("ttyLATE"));
        qputenv("DVS_EXTRA_PORTS", device.toUtf8());
        dvs::PortComboBox box;
        dvs::PortList list(&box);
        QVERIFY(!entries(box).contains(device));
        QFile(device).open(QIODevice::WriteOnly);
        QTRY_VERIFY_WITH_TIMEOUT(entries(box).contains(device), 15000);
    }

    void addedInTheDialogRememberedAndRemoved()
    {
        dvs::PortComboBox box;
        dvs::PortList list(&box);
        QSignalSpy chosen(&list, &dvs::PortList::portChosen);
        QString refusal;
        DialogHand hand({
            [](QInputDialog *d) {
                d->setTextValue(QStringLiteral("tcp://127.0.0.1"));
                d->accept();
            },
            [&refusal](QInputDialog *d) {
                refusal = d->labelText();
                d->setTextValue(QStringLiteral(" tcp://127.0.0.1:4001 "));
                d->accept();
            },
        });
        // The list's context menu holds the actions; the first adds.
        QCOMPARE(box.contextMenuPolicy(), Qt::ActionsContextMenu);
        QCOMPARE(box.actions().size(), 3);
        box.actions().at(0)->trigger();
        QVERIFY2(refusal.contains(QStringLiteral("tcp://127.0.0.1")), qPrintable(refusal));
        QCOMPARE(box.currentText(), QStringLiteral("tcp://127.0.0.1:4001"));
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(dvs::settings::networkPorts(), QStringList {QStringLiteral("tcp://127.0.0.1:4001")});
        QVERIFY(box.actions().at(1)->isEnabled()); // the remembered port can go

        // The next start lists it again.
        dvs::PortComboBox next;
        dvs::PortList again(&next);
        QVERIFY(entries(next).contains(QStringLiteral("tcp://127.0.0.1:4001")));

        box.actions().at(1)->trigger();
        QVERIFY(!entries(box).contains(QStringLiteral("tcp://127.0.0.1:4001")));
        QVERIFY(dvs::settings::networkPorts().isEmpty());
    }

    void cancelledDialogAddsNothing()
    {
        dvs::PortComboBox box;
        dvs::PortList list(&box);
        DialogHand hand({[](QInputDialog *d) {
            d->setTextValue(QStringLiteral("tcp://10.0.0.1:1"));
            d->reject();
        }});
        list.addNetworkPort();
        QVERIFY(dvs::settings::networkPorts().isEmpty());
        QVERIFY(!entries(box).contains(QStringLiteral("tcp://10.0.0.1:1")));
    }

    // The closed list shows a port by its short name, whole while it fits.
    void closedListShowsShortNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("network port") << "tcp://192.168.1.20:4001"
                                      << "192.168.1.20:4001";
        QTest::newRow("network port by name") << "tcp://box:2000"
                                              << "box:2000";
        QTest::newRow("IPv6 network port") << "tcp://[::1]:4001"
                                           << "[::1]:4001";
        QTest::newRow("capture") << "replay:/data/site/run.cap"
                                 << "run.cap";
        QTest::newRow("device") << "ttyUSB0"
                                << "ttyUSB0";
    }
    void closedListShowsShortNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        dvs::PortComboBox box;
        box.resize(400, box.sizeHint().height());
        box.addItem(name);
        QCOMPARE(dvs::PortComboBox::shortName(name), shown);
        QCOMPARE(box.shownText(), shown);
        QCOMPARE(box.toolTip(), name);
    }

    // Too long for the closed list: a network port keeps its port number.
    void closedListKeepsThePortNumber()
    {
        dvs::PortComboBox box;
        box.addItem(QStringLiteral("tcp://serial-server-in-hall-seven.plant.example:4001"));
        box.resize(box.sizeHint()); // as the form lays it out
        const QString shown = box.shownText();
        QVERIFY2(shown.endsWith(QStringLiteral(":4001")) && shown.startsWith(QChar(0x2026)), qPrintable(shown));
    }

    // "打开回放文件…" lists the capture chosen and chooses it.
    void captureOpenedFromAFileChooser()
    {
        QTemporaryDir dir;
        const QString capture = dir.filePath(QStringLiteral("site.cap"));
        QFile(capture).open(QIODevice::WriteOnly);
        dvs::PortComboBox box;
        dvs::PortList list(&box);
        QSignalSpy chosen(&list, &dvs::PortList::portChosen);
        QString chooserAnswer;
        list.setCaptureChooser([&chooserAnswer](QWidget *) { return chooserAnswer; });
        box.actions().at(2)->trigger(); // cancelled
        QCOMPARE(chosen.count(), 0);
        chooserAnswer = capture;
        box.actions().at(2)->trigger();
        const QString name = QStringLiteral("replay:") + capture;
        QCOMPARE(box.currentText(), name);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).toString(), name);
        list.refresh(); // stays listed
        QCOMPARE(entries(box).count(name), 1);
    }

private:
    QTemporaryDir m_settings;
};

QTEST_MAIN(TestPortList)
#include "tst_portlist.moc"
