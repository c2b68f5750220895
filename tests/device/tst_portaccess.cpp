// The advice for a device the user may not open: a group is named only when
// it may read and write the device and is not root; otherwise the device's
// permissions must change, and the advice says how.
#include <QtTest>

#include "device/portaccess.h"

class TstPortAccess : public QObject
{
    Q_OBJECT

private slots:
    void advice_data();
    void advice();
};

void TstPortAccess::advice_data()
{
    QTest::addColumn<uint>("groupId");
    QTest::addColumn<QString>("groupName");
    QTest::addColumn<uint>("mode");
    QTest::addColumn<bool>("userInGroup");
    QTest::addColumn<QString>("group"); // the group named; empty: the permissions must change
    QTest::addColumn<bool>("inGroupAlready");

    QTest::newRow("root:dialout 660") << 20u << "dialout" << 0660u << false << "dialout" << false;
    QTest::newRow("root:dialout 660, joined after log-in") << 20u << "dialout" << 0660u << true << "dialout" << true;
    QTest::newRow("root:uucp 664") << 10u << "uucp" << 0664u << false << "uucp" << false;
    QTest::newRow("root:root 600: never root") << 0u << "root" << 0600u << false << "" << false;
    QTest::newRow("root:root 660: never root") << 0u << "root" << 0660u << false << "" << false;
    QTest::newRow("user:tty 620: write only") << 5u << "tty" << 0620u << false << "" << false;
    QTest::newRow("root:plugdev 640: read only") << 46u << "plugdev" << 0640u << true << "" << false;
    QTest::newRow("root:dialout 606: others, not the group") << 20u << "dialout" << 0606u << false << "" << false;
}

void TstPortAccess::advice()
{
    QFETCH(uint, groupId);
    QFETCH(QString, groupName);
    QFETCH(uint, mode);
    QFETCH(bool, userInGroup);
    QFETCH(QString, group);
    QFETCH(bool, inGroupAlready);

    const dvs::PermissionAdvice a =
        dvs::advisePermission({QStringLiteral("/dev/ttyUSB3"), groupId, groupName, mode, userInGroup});
    QCOMPARE(a.group, group);
    QCOMPARE(a.inGroupAlready, inGroupAlready);
    if (group.isEmpty()) {
        // A one-line example that gives this device to dialout, read and write.
        QVERIFY2(a.udevCommand.contains(QStringLiteral("KERNEL==\"ttyUSB3\", GROUP=\"dialout\", MODE=\"0660\"")) &&
                !a.udevCommand.contains('\n'),
            qPrintable(a.udevCommand));
    } else {
        QVERIFY(a.udevCommand.isEmpty());
    }
}

QTEST_GUILESS_MAIN(TstPortAccess)
#include "tst_portaccess.moc"
