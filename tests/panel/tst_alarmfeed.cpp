// The module's no-data alarm is fed by the session from the module client:
// a lost port raises it until a port opens again; silence raises it while
// the auto refresh polls; neither depends on the window being there.
#include "alarms/alarmengine.h"
#include "alarms/alarmtypes.h"
#include "client/moduleclient.h"
#include "panelfixture.h"

#include <QFile>

namespace {

dvs::AlarmLevel noData(const PanelFixture &f) { return f.session.alarms()->status(dvs::kNoDataAlarm).condition; }

} // namespace

class TestAlarmFeed : public QObject
{
    Q_OBJECT

private slots:
    void lostPortRaisesNoDataUntilItOpensAgain();
    void silenceWhilePollingRaisesNoData();
    void theSessionFeedsTheAlarmsWithoutTheWindow();
};

void TestAlarmFeed::lostPortRaisesNoDataUntilItOpensAgain()
{
    PanelFixture f;
    QVERIFY(f.openPort());
    QCOMPARE(noData(f), dvs::AlarmLevel::None);
    const QString path = f.module.devicePath();
    f.module.closeMaster();
    QTRY_COMPARE_WITH_TIMEOUT(noData(f), dvs::AlarmLevel::NoData, 10000);
    QVERIFY(!f.button("pushButton")->isChecked());
    // The device is back: the panel opens it again, and the alarm clears.
    QVERIFY(QFile(path).open(QIODevice::WriteOnly));
    QTRY_VERIFY_WITH_TIMEOUT(f.button("pushButton")->isChecked(), 10000);
    QCOMPARE(noData(f), dvs::AlarmLevel::None);
}

void TestAlarmFeed::silenceWhilePollingRaisesNoData()
{
    PanelFixture f;
    QVERIFY(f.openPort());
    f.click("pushButton_2");
    QVERIFY(f.button("pushButton_2")->isChecked());
    // The module answers none of the queries.
    QTRY_COMPARE_WITH_TIMEOUT(noData(f), dvs::AlarmLevel::NoData, 20000);
    QVERIFY(!f.module.readAvailable().isEmpty());
    f.click("pushButton_2"); // no longer expected to talk
    QCOMPARE(noData(f), dvs::AlarmLevel::None);
}

void TestAlarmFeed::theSessionFeedsTheAlarmsWithoutTheWindow()
{
    PanelFixture f;
    QVERIFY(f.openPort());
    f.click("pushButton_2");
    f.window.reset();
    QVERIFY(f.session.client()->isPolling());
    f.module.closeMaster();
    QTRY_COMPARE_WITH_TIMEOUT(noData(f), dvs::AlarmLevel::NoData, 10000);
}

QTEST_MAIN(TestAlarmFeed)
#include "tst_alarmfeed.moc"
