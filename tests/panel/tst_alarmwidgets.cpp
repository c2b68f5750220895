// The alarm parts of the window on their own, over an engine with a stepped
// clock: the value labels' look and tool tip, the alarm button's count, the
// alarm list and its actions, the limits editor's checks and its saving.
#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "alarms/alarmengine.h"
#include "alarms/limitsfile.h"
#include "device/readingtable.h"
#include "panel/alarmlistdialog.h"
#include "panel/alarmlistmodel.h"
#include "panel/alarmmarker.h"
#include "panel/alarmsound.h"
#include "panel/limitseditor.h"

namespace {

// WCAG's contrast ratio of two colours (1 to 21).
double contrast(const QColor &a, const QColor &b)
{
    auto luminance = [](const QColor &c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The panel's background, under its theme.
const QColor kPanelBackground(255, 252, 244);

// Field indices as plain ints, so they can index the label vector and be passed to the engine's
// per-alarm calls as well as to the limits arrays.
const int kLaserTemperature = int(dvs::StatusField::LaserTemperature);
const int kRamanPower = int(dvs::StatusField::RamanPower);
// Every wall-clock time in these tests is this origin plus the stepped milliseconds, so a sample
// at 1000 ms reads as 14:03:13 and one at 5000 ms as 14:03:17.
const QDateTime kOrigin(QDate(2026, 12, 16), QTime(14, 3, 12), Qt::LocalTime);

// Gives each test its own engine on a clock it steps by hand. The clock lambdas capture this, so a
// copied Engine's engine would still read the original's nowMs. nowMs is declared before engine,
// so it is initialised before the engine can call the clock.
struct Engine {
    qint64 nowMs = 0;
    dvs::AlarmEngine engine {dvs::AlarmClock {[this] { return nowMs; }, [this] { return kOrigin.addMSecs(nowMs); }}};

    Engine()
    {
        // Laser temperature has a high warning at 60 and a high-high alarm at 70. Raman power has
        // a latched low limit at 0, so its alarm stays until reset even after the reading returns.
        dvs::AlarmLimits limits {};
        limits[size_t(kLaserTemperature)].hi = 60;
        limits[size_t(kLaserTemperature)].hihi = 70;
        limits[size_t(kRamanPower)].lo = 0;
        limits[size_t(kRamanPower)].latch = true;
        engine.setLimits(limits);
    }
    // The clock is moved first so that anything the engine stamps during evaluate uses the
    // sample's own time. A Raman power of 5 sits above its low limit of 0, so by default only the
    // laser reading can alarm.
    void sample(qint64 atMs, double laserTemperature, double ramanPower = 5)
    {
        nowMs = atMs;
        dvs::StatusSample s;
        s.values[size_t(kLaserTemperature)] = laserTemperature;
        s.values[size_t(kRamanPower)] = ramanPower;
        s.monotonicMs = atMs;
        s.received = kOrigin.addMSecs(atMs);
        engine.evaluate(s);
    }
};

// Collects the display text of one column, top row first, so whole columns can be compared against
// expected lists.
QStringList column(const dvs::AlarmListModel *model, int column)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->data(model->index(row, column)).toString();
    return texts;
}

// Replaces the selection with the whole rows of the given alarms, found through rowOf. The tests
// select again before each click rather than relying on an earlier selection.
void selectRowsOf(dvs::AlarmListDialog *dialog, const QList<int> &alarms)
{
    dialog->table()->clearSelection();
    for (int alarm : alarms) {
        const QModelIndex index = dialog->model()->index(dialog->model()->rowOf(alarm), 0);
        dialog->table()->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// Returns the first child push button whose caption matches exactly, or null. The callers check
// for null before clicking.
QPushButton *button(QWidget *parent, const QString &text)
{
    for (QPushButton *b : parent->findChildren<QPushButton *>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

} // namespace

// QtTest runs each private slot in declaration order. Every test builds its own engine and
// widgets, so no state carries from one test to the next.
class TestAlarmWidgets : public QObject
{
    Q_OBJECT

private slots:
    void labelsAndButtonFollowTheStates();
    void listShowsRaisedAlarmsAndActsOnThem();
    void soundOnlyWhenSwitchedOnAndUnacknowledged();
    void editorShowsTheLimits();
    // The _data slot supplies one row per refused input. QtTest then runs editorRefuses once for
    // each row.
    void editorRefuses_data();
    void editorRefuses();
    void editorSavesAtomicallyAndHandsOn();
    void chatteringIsMarkedInLabelAndList();
    void editorWarnsOfLimitsThatWillChatter();
    void editorSaysWhySavingFailed();
};

void TestAlarmWidgets::labelsAndButtonFollowTheStates()
{
    Engine e;
    QVector<QLabel *> labels;
    QWidget window;
    // One label per status field, in field order, so labels.at(field) is that field's value label.
    for (int i = 0; i < dvs::kStatusFieldCount; ++i)
        labels.append(new QLabel(&window));
    QPushButton alarmButton(&window);
    dvs::AlarmMarker marker(&e.engine, labels, &alarmButton);
    // With nothing raised, the button's caption shows no count.
    QCOMPARE(alarmButton.text(), QStringLiteral("报警"));

    // 61.2 is above hi 60 but below hihi 70, so this raises an unacknowledged warning. It happens
    // one second after the origin, hence 14:03:13 in the tool tip.
    e.sample(1000, 61.2);
    QLabel *laser = labels.at(kLaserTemperature);
    QCOMPARE(laser->property("alarm").toString(), QStringLiteral("warning-new"));
    QCOMPARE(laser->toolTip(), QStringLiteral("高限 60 ℃：61.2 ℃，2026-12-16 14:03:13 报警（报警未确认）"));
    QCOMPARE(alarmButton.text(), QStringLiteral("报警 1"));
    QCOMPARE(alarmButton.property("alarm").toString(), QStringLiteral("warning-new"));

    // Acknowledging drops the "-new" suffix on the label. The button's property goes empty because
    // nothing unacknowledged remains, while the count stays at 1.
    e.engine.acknowledge(kLaserTemperature);
    QCOMPARE(laser->property("alarm").toString(), QStringLiteral("warning"));
    QCOMPARE(alarmButton.property("alarm").toString(), QString());
    // An acknowledged warning is amber text that still reads on the panel.
    window.setStyleSheet(QString::fromLatin1(dvs::AlarmMarker::kAlarmStyleRules));
    laser->ensurePolished();
    const QColor acknowledgedInk = laser->palette().color(QPalette::WindowText);
    // A red channel more than 100 above the blue one keeps the ink amber rather than grey.
    QVERIFY2(acknowledgedInk.red() > acknowledgedInk.blue() + 100, qPrintable(acknowledgedInk.name()));
    // 4.5 to 1 is WCAG's minimum contrast for normal text.
    QVERIFY2(contrast(acknowledgedInk, kPanelBackground) >= 4.5, qPrintable(acknowledgedInk.name()));

    // 72 passes hihi 70, so the laser escalates to an unacknowledged alarm. A Raman power of -1
    // below its low of 0 raises a warning. The button counts both and takes the more severe state.
    e.sample(2000, 72, -1);
    QCOMPARE(laser->property("alarm").toString(), QStringLiteral("alarm-new"));
    QCOMPARE(labels.at(kRamanPower)->property("alarm").toString(), QStringLiteral("warning-new"));
    QCOMPARE(alarmButton.text(), QStringLiteral("报警 2"));
    QCOMPARE(alarmButton.property("alarm").toString(), QStringLiteral("alarm-new"));

    // Back to normal, acknowledged: nothing shows; a latched one stays until reset.
    e.sample(3000, 50, 5);
    e.engine.acknowledgeAll();
    QCOMPARE(laser->property("alarm").toString(), QString());
    QCOMPARE(laser->toolTip(), QString());
    QCOMPARE(labels.at(kRamanPower)->property("alarm").toString(), QStringLiteral("warning"));
    QCOMPARE(alarmButton.text(), QStringLiteral("报警 1"));
    // Resetting the latched alarm removes the last one, so the caption loses its count and every
    // label is plain again.
    QVERIFY(e.engine.reset(kRamanPower));
    QCOMPARE(alarmButton.text(), QStringLiteral("报警"));
    for (QLabel *label : labels)
        QCOMPARE(label->property("alarm").toString(), QString());
}

void TestAlarmWidgets::listShowsRaisedAlarmsAndActsOnThem()
{
    Engine e;
    dvs::AlarmListDialog dialog(&e.engine);
    QCOMPARE(dialog.model()->rowCount(), 0);
    // The value at raising is shown to one decimal, so 61.26 appears as 61.3. The second sample's
    // 62 leaves that value unchanged.
    e.sample(1000, 61.26);
    // At 5000 ms the Raman reading of -0.5 raises its own alarm, and it is shown to two decimals
    // as -0.50.
    e.sample(5000, 62, -0.5);
    dvs::AlarmListModel *model = dialog.model();
    // The latest first.
    QCOMPARE(column(model, dvs::AlarmListModel::Reading), (QStringList {"拉曼功率", "Unl激光器温度"}));
    QCOMPARE(
        column(model, dvs::AlarmListModel::TimeRaised), (QStringList {"2026-12-16 14:03:17", "2026-12-16 14:03:13"}));
    QCOMPARE(column(model, dvs::AlarmListModel::Limit), (QStringList {"低限 0 dbm", "高限 60 ℃"}));
    QCOMPARE(column(model, dvs::AlarmListModel::ValueAtRaising), (QStringList {"-0.50 dbm", "61.3 ℃"}));
    QCOMPARE(column(model, dvs::AlarmListModel::State), (QStringList {"报警未确认", "报警未确认"}));
    // The state's colour reads on the list's white rows.
    for (int row = 0; row < model->rowCount(); ++row) {
        // The colour is taken from the State cell's ForegroundRole brush.
        const QColor ink =
            model->index(row, dvs::AlarmListModel::State).data(Qt::ForegroundRole).value<QBrush>().color();
        QVERIFY2(contrast(ink, Qt::white) >= 4.5, qPrintable(ink.name()));
    }

    // The buttons are found by caption, so a changed caption makes them null and the QVERIFY stops
    // the test before any click.
    QPushButton *acknowledge = button(&dialog, QStringLiteral("确认"));
    QPushButton *acknowledgeAll = button(&dialog, QStringLiteral("全部确认"));
    QVERIFY(acknowledge && acknowledgeAll);
    QVERIFY(!acknowledge->isEnabled()); // nothing selected
    selectRowsOf(&dialog, {kLaserTemperature});
    QVERIFY(acknowledge->isEnabled());
    // Only the selected laser row is acknowledged; the Raman row, listed first, stays
    // unacknowledged.
    QTest::mouseClick(acknowledge, Qt::LeftButton);
    QCOMPARE(column(model, dvs::AlarmListModel::State), (QStringList {"报警未确认", "报警已确认"}));

    // Shelved for the chosen time, back by itself at its end.
    selectRowsOf(&dialog, {kLaserTemperature});
    QComboBox *shelveFor = dialog.findChild<QComboBox *>();
    // Shelving starts at the clock's 5000 ms, so 15 minutes takes it to 14:03:17 plus 15:00, which
    // is 14:18:17.
    shelveFor->setCurrentIndex(0); // 15 minutes
    QTest::mouseClick(button(&dialog, QStringLiteral("搁置")), Qt::LeftButton);
    QCOMPARE(e.engine.status(kLaserTemperature).state, dvs::AlarmState::Shelved);
    QCOMPARE(model->data(model->index(model->rowOf(kLaserTemperature), dvs::AlarmListModel::State)).toString(),
        QStringLiteral("已搁置至 2026-12-16 14:18:17"));
    // 5000 + 900000 ms is the exact end of the shelving. poll lets the engine notice the expiry
    // without a new sample, and the still-high laser comes back unacknowledged.
    e.nowMs = 5000 + 15 * 60 * 1000;
    e.engine.poll();
    QCOMPARE(e.engine.status(kLaserTemperature).state, dvs::AlarmState::ActiveUnacknowledged);

    // Unshelved by hand.
    selectRowsOf(&dialog, {kLaserTemperature});
    QTest::mouseClick(button(&dialog, QStringLiteral("搁置")), Qt::LeftButton);
    selectRowsOf(&dialog, {kLaserTemperature});
    QTest::mouseClick(button(&dialog, QStringLiteral("取消搁置")), Qt::LeftButton);
    QCOMPARE(e.engine.status(kLaserTemperature).state, dvs::AlarmState::ActiveUnacknowledged);

    // Returned, all acknowledged: the laser's row goes, the latched Raman's waits for its reset.
    e.sample(1'000'000, 50, 5);
    QVERIFY(acknowledgeAll->isEnabled());
    QTest::mouseClick(acknowledgeAll, Qt::LeftButton);
    QCOMPARE(column(model, dvs::AlarmListModel::Reading), QStringList {"拉曼功率"});
    QCOMPARE(column(model, dvs::AlarmListModel::State), QStringList {"锁存待复位"});
    // With the only remaining row latched and already acknowledged, acknowledge-all has nothing
    // left to do and is disabled.
    QVERIFY(!acknowledgeAll->isEnabled());
    selectRowsOf(&dialog, {kRamanPower});
    QTest::mouseClick(button(&dialog, QStringLiteral("复位")), Qt::LeftButton);
    QCOMPARE(model->rowCount(), 0);
}

void TestAlarmWidgets::soundOnlyWhenSwitchedOnAndUnacknowledged()
{
    Engine e;
    dvs::AlarmSound sound(&e.engine);
    // The alarm raised next therefore makes no sound until sound is switched on.
    QVERIFY(!sound.isEnabled()); // off by default
    e.sample(1000, 65);
    QVERIFY(!sound.isSounding());
    QSignalSpy beeps(&sound, &dvs::AlarmSound::beeped);
    // Switching sound on while an unacknowledged alarm exists starts it at once and emits beeped
    // once before setEnabled returns.
    sound.setEnabled(true);
    QVERIFY(sound.isSounding());
    QCOMPARE(beeps.count(), 1);
    e.engine.acknowledge(kLaserTemperature);
    QVERIFY(!sound.isSounding());
    // 75 passes hihi 70, turning the acknowledged warning into a new, unacknowledged alarm.
    e.sample(2000, 75); // escalated: to be acknowledged again
    QVERIFY(sound.isSounding());
    sound.setEnabled(false);
    QVERIFY(!sound.isSounding());
}

void TestAlarmWidgets::editorShowsTheLimits()
{
    dvs::AlarmLimits limits {};
    limits[size_t(kLaserTemperature)].hi = 60;
    limits[size_t(kLaserTemperature)].deadband = 0.5;
    limits[size_t(kLaserTemperature)].latch = true;
    // The path is never written in this test, so it need not exist.
    dvs::LimitsEditor editor(limits, QStringLiteral("/nowhere/limits.json"));
    QTableWidget *t = editor.table();
    QCOMPARE(t->rowCount(), dvs::kStatusFieldCount);
    QCOMPARE(t->item(kLaserTemperature, dvs::LimitsEditor::Reading)->text(), QStringLiteral("Unl激光器温度"));
    QCOMPARE(t->item(kLaserTemperature, dvs::LimitsEditor::Unit)->text(), QStringLiteral("℃"));
    QCOMPARE(t->item(kLaserTemperature, dvs::LimitsEditor::Hi)->text(), QStringLiteral("60"));
    // A limit that is not set shows as an empty cell, not as 0.
    QCOMPARE(t->item(kLaserTemperature, dvs::LimitsEditor::Lo)->text(), QString());
    QCOMPARE(t->item(kLaserTemperature, dvs::LimitsEditor::Deadband)->text(), QStringLiteral("0.5"));
    QCOMPARE(t->item(kLaserTemperature, dvs::LimitsEditor::Latch)->checkState(), Qt::Checked);
    dvs::AlarmLimits read {};
    // Reading the table back must give exactly the limits it was filled from.
    QVERIFY(editor.readTable(&read));
    QVERIFY(read == limits);
}

// A chattering alarm is marked on its value label (tool tip and a dashed
// frame) and in the list, even at a moment it is back inside its limit.
void TestAlarmWidgets::chatteringIsMarkedInLabelAndList()
{
    Engine e;
    // The chatter limit is set to 3 before any sample, so the test's transitions are counted
    // against it.
    e.engine.setChatterLimit(3);
    QVector<QLabel *> labels;
    QWidget window;
    for (int i = 0; i < dvs::kStatusFieldCount; ++i)
        labels.append(new QLabel(&window));
    QPushButton alarmButton(&window);
    dvs::AlarmMarker marker(&e.engine, labels, &alarmButton);
    dvs::AlarmListDialog dialog(&e.engine);
    // Samples at 1 to 4 s alternate between 61 and 59 around hi 60, so the alarm goes in and out
    // four times. The last sample leaves the reading inside its limit.
    for (int i = 0; i < 4; ++i)
        e.sample(1000 * (i + 1), i % 2 == 0 ? 61 : 59);
    e.engine.acknowledge(kLaserTemperature);
    QVERIFY(e.engine.status(kLaserTemperature).chattering);
    // Once acknowledged, the alarm is back to Normal yet still marked as chattering.
    QCOMPARE(e.engine.status(kLaserTemperature).state, dvs::AlarmState::Normal);
    QLabel *laser = labels.at(kLaserTemperature);
    QCOMPARE(laser->property("chattering").toBool(), true);
    QVERIFY2(laser->toolTip().startsWith(QStringLiteral("振荡：")), qPrintable(laser->toolTip()));
    QCOMPARE(column(dialog.model(), dvs::AlarmListModel::State), QStringList {"正常（振荡）"});
    // A quiet minute: no longer marked, and gone from the list.
    e.nowMs = 70000;
    e.engine.poll();
    QCOMPARE(laser->property("chattering").toBool(), false);
    QCOMPARE(laser->toolTip(), QString());
    QCOMPARE(dialog.model()->rowCount(), 0);
}

// A limit with neither deadband nor delays chatters on a noisy reading: the
// editor says which readings, and stops saying so once one of them is set.
void TestAlarmWidgets::editorWarnsOfLimitsThatWillChatter()
{
    // The laser limit has neither deadband nor delays, so it should be warned of. The Raman limit
    // has a deadband of 0.5, so it should not.
    dvs::AlarmLimits limits {};
    limits[size_t(kLaserTemperature)].hi = 60;
    limits[size_t(kRamanPower)].lo = 0;
    limits[size_t(kRamanPower)].deadband = 0.5;
    dvs::LimitsEditor editor(limits, QStringLiteral("/nowhere/limits.json"));
    QVERIFY2(editor.warning().contains(QStringLiteral("Unl激光器温度")), qPrintable(editor.warning()));
    QVERIFY2(!editor.warning().contains(QStringLiteral("拉曼功率")), qPrintable(editor.warning()));
    // Setting only an on-delay of 2 is enough to clear the laser's warning. The warning is
    // recomputed on each cell edit, with no save needed.
    editor.table()->item(kLaserTemperature, dvs::LimitsEditor::OnDelay)->setText(QStringLiteral("2"));
    QCOMPARE(editor.warning(), QString());
    // Emptying the Raman deadband leaves its low limit with neither a deadband nor delays, so it
    // is now warned of.
    editor.table()->item(kRamanPower, dvs::LimitsEditor::Deadband)->setText(QString());
    QVERIFY2(editor.warning().contains(QStringLiteral("拉曼功率")), qPrintable(editor.warning()));
}

// A folder the limits cannot go to (sysfs takes no new folder, even from
// root): the editor says so in its own words, then the system's reason.
void TestAlarmWidgets::editorSaysWhySavingFailed()
{
    const QString path = QStringLiteral("/sys/dvs-limits-test/limits.json");
    dvs::AlarmLimits limits {};
    limits[size_t(kLaserTemperature)].hi = 60;
    dvs::LimitsEditor editor(limits, path);
    editor.save();
    const QString problem = editor.problem();
    QVERIFY2(problem.startsWith(QStringLiteral("无法保存到 %1：").arg(path)), qPrintable(problem));
    // The problem text must not contain the English word "cannot".
    QVERIFY2(!problem.contains(QLatin1String("cannot")), qPrintable(problem));
}

// Each row holds the column to edit, the text to type into the laser's row, and the start of the
// problem the editor must report.
void TestAlarmWidgets::editorRefuses_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("problem");
    QTest::newRow("not a number") << int(dvs::LimitsEditor::Hi) << "hot"
                                  << "Unl激光器温度：高限 应为数字，而不是“hot”";
    // "nan" is refused as not a number, even though it might parse as a floating-point value.
    QTest::newRow("NaN") << int(dvs::LimitsEditor::Hi) << "nan"
                         << "Unl激光器温度：高限 应为数字";
    // A low of 70 lies above the existing high of 60.
    QTest::newRow("lo above hi") << int(dvs::LimitsEditor::Lo) << "70"
                                 << "Unl激光器温度：低限（70）高于高限（60）";
    QTest::newRow("negative deadband") << int(dvs::LimitsEditor::Deadband) << "-1"
                                       << "Unl激光器温度：死区 不能为负数";
    QTest::newRow("negative delay") << int(dvs::LimitsEditor::OnDelay) << "-2"
                                    << "Unl激光器温度：报警延时 (s) 不能为负数";
    // 90000 s is beyond the 86400 s of one day.
    QTest::newRow("delay over a day") << int(dvs::LimitsEditor::OffDelay) << "90000"
                                      << "Unl激光器温度：恢复延时 (s) 最多 86400 秒";
    // The message quotes the reading's range as the largest deadband allowed.
    QTest::newRow("deadband beyond the range") << int(dvs::LimitsEditor::Deadband) << "1e300"
                                               << "Unl激光器温度：死区 最多为读数的整个量程（6553.5）";
}

void TestAlarmWidgets::editorRefuses()
{
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QString, problem);
    // A fresh temporary folder means the file's absence afterwards proves that nothing was
    // written.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("limits.json"));
    dvs::AlarmLimits limits {};
    limits[size_t(kLaserTemperature)].hi = 60;
    dvs::LimitsEditor editor(limits, path);
    QSignalSpy saved(&editor, &dvs::LimitsEditor::saved);
    editor.table()->item(kLaserTemperature, column)->setText(text);
    editor.save();
    QVERIFY2(editor.problem().startsWith(problem), qPrintable(editor.problem()));
    QCOMPARE(saved.count(), 0);
    QVERIFY(!QFile::exists(path));
    // After a refusal, the current cell is moved to the offending cell.
    QCOMPARE(editor.table()->currentRow(), kLaserTemperature);
    QCOMPARE(editor.table()->currentColumn(), column);
}

void TestAlarmWidgets::editorSavesAtomicallyAndHandsOn()
{
    QTemporaryDir dir;
    // The dvs subfolder does not yet exist, so saving must create it.
    const QString path = dir.filePath(QStringLiteral("dvs/limits.json"));
    dvs::LimitsEditor editor(dvs::AlarmLimits {}, path);
    QSignalSpy saved(&editor, &dvs::LimitsEditor::saved);
    editor.table()->item(kRamanPower, dvs::LimitsEditor::LoLo)->setText(QStringLiteral("-10"));
    // The spaces around " -3.5 " are trimmed, and the value is read as -3.5.
    editor.table()->item(kRamanPower, dvs::LimitsEditor::Lo)->setText(QStringLiteral(" -3.5 "));
    editor.table()->item(kRamanPower, dvs::LimitsEditor::OnDelay)->setText(QStringLiteral("2"));
    editor.table()->item(kRamanPower, dvs::LimitsEditor::Latch)->setCheckState(Qt::Checked);
    editor.save();
    QCOMPARE(editor.problem(), QString());
    QCOMPARE(saved.count(), 1);
    // The first argument of the saved signal carries the limits that were handed on, and these
    // must equal what is read back from the file.
    const auto handed = saved.at(0).at(0).value<dvs::AlarmLimits>();
    dvs::AlarmLimits read {};
    QString error;
    QVERIFY2(dvs::readLimitsFile(path, true, &read, &error), qPrintable(error));
    QVERIFY(read == handed);
    const dvs::ReadingLimits &l = read[size_t(kRamanPower)];
    QCOMPARE(l.lolo, std::optional<double>(-10));
    QCOMPARE(l.lo, std::optional<double>(-3.5));
    QCOMPARE(l.onDelaySeconds, 2.0);
    QVERIFY(l.latch);
    // With the Raman entry emptied, no limit may be left anywhere else, so the save changed
    // nothing but that reading.
    QVERIFY(!dvs::hasAnyLimit([&] {
        dvs::AlarmLimits others = read;
        others[size_t(kRamanPower)] = {};
        return others;
    }()));
}

QTEST_MAIN(TestAlarmWidgets)
#include "tst_alarmwidgets.moc"
