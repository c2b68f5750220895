// The presets from the window as an operator uses them: "预设", a preset
// chosen and its steps confirmed, the run's step and value in the preset
// row and its ramp in the set-point box, "停止", a run that the module ends
// (a value that reads back otherwise, an alarm) told with what was applied
// and where each set-point stands, and the module's state saved as a preset.
// The module is played in memory and answers what it is asked.
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <array>
#include <optional>

#include "alarms/alarmengine.h"
#include "device/cmdserver.h"
#include "device/protocol.h"
#include "panel/translations.h"
#include "presets/presetdirectory.h"
#include "presets/presetrunner.h"
#include "tests/panel/panelfixture.h"
#include "tests/support/frames.h"

namespace {

struct Command {
    quint8 code;
    quint16 value;
};

// The module on the far side of the fixture's memory line: it takes every
// command as the host writes it, keeps the set-points it is sent (capped
// where a test says so, as a module that will not go higher), and answers
// each query: the set-points it holds, a status frame of the test's words.
class PlayedModule : public QObject
{
public:
    explicit PlayedModule(PanelFixture &f)
        : m_module(f.module)
    {
        connect(f.session.link(), &CmdServer::sig_bytesSent, this, &PlayedModule::take);
    }

    dvs::SetPoints setPoints {};
    std::array<std::optional<quint16>, dvs::kDeviceCount> cap {};
    QByteArray status = dvs::testing::statusFrame();
    // Answers the status queries that come after the first set-point instead.
    QByteArray statusAfterASet;
    QVector<Command> received; // every command in order, queries included

    // The commands that change the module (set-points and pumps), from `from` on.
    QVector<Command> changes(int from = 0) const
    {
        QVector<Command> out;
        for (int i = from; i < received.size(); ++i) {
            if (received[i].code != dvs::kStatusQuery && received[i].code != dvs::kParameterQuery)
                out << received[i];
        }
        return out;
    }
    // The values written to a device's set-point, in order.
    QVector<quint16> writes(dvs::Device device) const
    {
        QVector<quint16> out;
        for (const Command &c : received) {
            if (c.code == dvs::setPointCode(device))
                out << c.value;
        }
        return out;
    }

private:
    void take()
    {
        m_inbox += m_module.readAvailable();
        while (m_inbox.size() >= dvs::kCommandFrameLength) {
            quint8 code = 0;
            quint16 value = 0;
            QVERIFY(dvs::parseCommandFrame(m_inbox.left(dvs::kCommandFrameLength), &code, &value));
            m_inbox.remove(0, dvs::kCommandFrameLength);
            received << Command {code, value};
            answer(code, value);
        }
    }

    void answer(quint8 code, quint16 value)
    {
        if (code == dvs::kParameterQuery) {
            m_module.writeNow(dvs::testing::parameterFrame(setPoints[0], setPoints[1], setPoints[2], setPoints[3]));
        } else if (code == dvs::kStatusQuery) {
            m_module.writeNow(m_setSeen && !statusAfterASet.isEmpty() ? statusAfterASet : status);
        } else {
            for (int d = 0; d < dvs::kDeviceCount; ++d) {
                if (code == dvs::setPointCode(dvs::Device(d))) {
                    setPoints[size_t(d)] = cap[size_t(d)] ? qMin(value, *cap[size_t(d)]) : value;
                    m_setSeen = true;
                }
            }
        }
    }

    MemoryModule &m_module;
    QByteArray m_inbox;
    bool m_setSeen = false;
};

// What the preset row said at each step of a run, read as the runner
// reports: its few characters, and the whole line in its tool tip.
struct RowWatch {
    QStringList texts;
    QStringList wholeLines;
    bool rowsWaited = true; // the rows' buttons were disabled, the stop button enabled, at every report

    void watch(PanelFixture &f)
    {
        QObject::connect(f.session.presets(), &dvs::PresetRunner::progress, f.window.get(), [this, &f] {
            texts << f.label("presetStatus")->text();
            wholeLines << f.label("presetStatus")->toolTip();
            for (const char *b : {"pushButton_5", "pushButton_6", "pushButton_7", "pushButton_10"})
                rowsWaited = rowsWaited && !f.button(b)->isEnabled();
            rowsWaited = rowsWaited && f.button("presetStopButton")->isVisible() &&
                f.button("presetStopButton")->isEnabled() && !f.button("presetButton")->isVisible();
        });
    }
    static bool anyContains(const QStringList &lines, const QString &a, const QString &b = QString())
    {
        for (const QString &t : lines) {
            if (t.contains(a) && t.contains(b))
                return true;
        }
        return false;
    }
};

QMessageBox *messageBox(PanelFixture &f, const char *name)
{
    return f.window->findChild<QMessageBox *>(QString::fromUtf8(name));
}

QAbstractButton *buttonWithText(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *b : box->buttons()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

} // namespace

class TestPresetPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void applyRampsInTheBoxAndSwitchesThePump();
    void stopLeavesTheLastValueReadBack();
    void abortIsToldWithWhatWasApplied_data();
    void abortIsToldWithWhatWasApplied();
    void savesTheModulesSetPointsAndTheShownPumps();

private:
    // Saves the preset in the user's folder, opens the port, and applies it
    // as the operator does: "预设", the preset chosen, "应用…", the steps
    // read in the confirmation, "应用".
    bool applyFromTheWindow(PanelFixture &f, const PlayedModule &module, const dvs::Preset &preset);

    std::unique_ptr<QTemporaryDir> m_config;
};

void TestPresetPanel::initTestCase() { dvs::installTranslations(qApp, dvs::Language::Chinese); }

// The user's preset folder of each function is its own.
void TestPresetPanel::init()
{
    m_config = std::make_unique<QTemporaryDir>();
    QVERIFY(m_config->isValid());
    qputenv("XDG_CONFIG_HOME", m_config->path().toUtf8());
}

bool TestPresetPanel::applyFromTheWindow(PanelFixture &f, const PlayedModule &module, const dvs::Preset &preset)
{
    QString error;
    if (!dvs::PresetDirectory::forUser().save(preset, false, &error)) {
        qWarning() << error;
        return false;
    }
    if (!f.openPort())
        return false;
    f.click("presetButton");
    auto *dialog = f.window->findChild<QDialog *>(QStringLiteral("presetDialog"));
    if (!dialog || !dialog->isVisible())
        return false;
    auto *list = dialog->findChild<QListWidget *>(QStringLiteral("presetList"));
    const QList<QListWidgetItem *> found = list->findItems(preset.name, Qt::MatchExactly);
    if (found.size() != 1)
        return false;
    list->setCurrentItem(found.first());
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("presetApplyButton")), Qt::LeftButton);
    QMessageBox *confirm = messageBox(f, "presetConfirm");
    if (!confirm || !confirm->isVisible())
        return false;
    // Every step is listed, numbered, before anything is sent.
    const QString steps = dvs::plainMessage(confirm->informativeText());
    if (steps.count(u'\n') != preset.steps.size() - 1 || !steps.startsWith(QStringLiteral("1. ")))
        return false;
    if (!module.received.isEmpty()) // nothing reached the wire before the confirmation
        return false;
    QTest::mouseClick(buttonWithText(confirm, QStringLiteral("应用")), Qt::LeftButton);
    return true;
}

void TestPresetPanel::applyRampsInTheBoxAndSwitchesThePump()
{
    PanelFixture f;
    PlayedModule module(f);
    RowWatch row;
    row.watch(f);
    QVector<int> shown; // the laser's box, as it changes
    connect(f.spinBox("spinBox"), QOverload<int>::of(&QSpinBox::valueChanged), this,
        [&shown](int value) { shown << value; });

    dvs::Preset preset;
    preset.name = QStringLiteral("start-up");
    preset.steps = {dvs::PresetStep::setPoint(dvs::Device::Laser, 20, 5.0),
        dvs::PresetStep::pump(dvs::Device::Laser, true), dvs::PresetStep::setPoint(dvs::Device::ProbeEdfa, 30, 0.0)};
    QVERIFY(applyFromTheWindow(f, module, preset));
    QVERIFY(!f.window->findChild<QDialog *>(QStringLiteral("presetDialog"))->isVisible());

    QTRY_COMPARE_WITH_TIMEOUT(f.label("presetStatus")->text(), QStringLiteral("预设已应用"), 60000);
    QCOMPARE(f.label("presetStatus")->toolTip(), QStringLiteral("预设“start-up”已应用，3 步全部完成。"));

    // On the wire: the laser ramped up in whole milliamps to 20, then its
    // pump, then the probe's set-point at once; nothing else changed.
    const QVector<quint16> laser = module.writes(dvs::Device::Laser);
    QVERIFY2(laser.size() >= 2, "a ramp, not a jump");
    QCOMPARE(laser.last(), quint16(20));
    for (int i = 1; i < laser.size(); ++i)
        QVERIFY(laser[i] > laser[i - 1]);
    const QVector<Command> changes = module.changes();
    QCOMPARE(changes.size(), laser.size() + 2);
    QCOMPARE(changes[laser.size()].code, dvs::pumpOnCode(dvs::Device::Laser));
    QCOMPARE(changes[laser.size() + 1].code, dvs::setPointCode(dvs::Device::ProbeEdfa));
    QCOMPARE(changes[laser.size() + 1].value, quint16(30));
    QCOMPARE(module.setPoints, (dvs::SetPoints {20, 30, 0, 0}));

    // The box moved through every value written, as each was read back.
    QVector<quint16> seen;
    for (int v : qAsConst(shown))
        seen << quint16(v);
    QCOMPARE(seen, laser);
    QCOMPARE(f.spinBox("spinBox_2")->value(), 30);

    // The row told the step and the value while the rows' buttons waited.
    QVERIFY(row.texts.contains(QStringLiteral("1/3 激光器 %1/20 mA").arg(laser.first())));
    QVERIFY(row.texts.contains(QStringLiteral("2/3 激光器泵已开")));
    QVERIFY(RowWatch::anyContains(row.wholeLines,
        QStringLiteral("预设“start-up” 第 1/3 步：激光器电流设为 20 mA，每秒 5 mA"),
        QStringLiteral("激光器电流 %1 mA（目标 20 mA）").arg(laser.first())));
    QVERIFY(RowWatch::anyContains(row.wholeLines, QStringLiteral("第 3/3 步：探测EDFA电流设为 30 mA")));
    QVERIFY(row.rowsWaited);

    // The pump's button shows the run's switch, as a press would have.
    QVERIFY(f.button("pushButton_7")->isChecked());
    QCOMPARE(f.button("pushButton_7")->text(), QStringLiteral("关泵"));
    // The rows are the operator's again; nothing to stop.
    QVERIFY(f.button("pushButton_5")->isEnabled() && f.button("pushButton_7")->isEnabled());
    QVERIFY(!f.spinBox("spinBox")->isReadOnly());
    QVERIFY(!f.button("presetStopButton")->isVisible());
    QVERIFY(f.button("presetButton")->isVisible() && f.button("presetButton")->isEnabled());
    QVERIFY(!messageBox(f, "presetNotice")); // a run that completes is told in the row alone

    // The rows' own buttons write what they always did.
    const int before = module.received.size();
    f.click("pushButton_7");
    QCOMPARE(module.changes(before).size(), 1);
    QCOMPARE(module.changes(before).first().code, dvs::pumpOffCode(dvs::Device::Laser));
}

void TestPresetPanel::stopLeavesTheLastValueReadBack()
{
    PanelFixture f;
    PlayedModule module(f);
    module.setPoints[size_t(dvs::Device::Laser)] = 5;
    dvs::Preset preset;
    preset.name = QStringLiteral("slow");
    preset.steps = {
        dvs::PresetStep::setPoint(dvs::Device::Laser, 150, 5.0), dvs::PresetStep::pump(dvs::Device::Laser, true)};
    QVERIFY(applyFromTheWindow(f, module, preset));

    QTRY_VERIFY_WITH_TIMEOUT(f.spinBox("spinBox")->value() >= 7, 60000);
    QVERIFY(f.button("presetStopButton")->isVisible() && f.button("presetStopButton")->isEnabled());
    f.click("presetStopButton");
    const int atStop = module.received.size();
    QTRY_COMPARE_WITH_TIMEOUT(f.label("presetStatus")->text(), QStringLiteral("预设未完成"), 60000);

    // Nothing written after the stop: the laser stays where it was read back,
    // neither on to 150 nor back to 5, and its pump was never switched.
    QVERIFY(module.changes(atStop).isEmpty());
    const quint16 standing = module.setPoints[size_t(dvs::Device::Laser)];
    QVERIFY(standing > 5 && standing < 150);
    QCOMPARE(module.writes(dvs::Device::Laser).last(), standing);
    QCOMPARE(f.spinBox("spinBox")->value(), int(standing));
    QVERIFY(!f.button("pushButton_7")->isChecked());

    QCOMPARE(f.label("presetStatus")->toolTip(), QStringLiteral("预设“slow”未完成：操作员已停止"));
    QMessageBox *notice = messageBox(f, "presetNotice");
    QVERIFY(notice && notice->isVisible());
    const QString told = dvs::plainMessage(notice->text());
    QVERIFY2(told.contains(QStringLiteral("在第 1/2 步停止：操作员已停止")), qPrintable(told));
    QVERIFY2(told.contains(QStringLiteral("没有一步完成")), qPrintable(told));
    QVERIFY2(told.contains(QStringLiteral("未完成：第 1–2 步")), qPrintable(told));
    QVERIFY2(told.contains(QStringLiteral("激光器电流 %1 mA").arg(standing)), qPrintable(told));
    QVERIFY(f.button("pushButton_5")->isEnabled());
    QVERIFY(!f.button("presetStopButton")->isVisible());
}

// The module ends the run: the first step's value reads back lower than
// written (a module that will not go so high), or an alarm is raised while
// the run waits. Either way nothing more is written, and the operator is
// told why, what was applied and not, and where the set-points stand.
void TestPresetPanel::abortIsToldWithWhatWasApplied_data()
{
    QTest::addColumn<bool>("capped");
    QTest::addColumn<QString>("why");
    QTest::addColumn<QString>("applied");
    QTest::addColumn<QString>("notApplied");
    QTest::addColumn<int>("laserStands");
    QTest::addColumn<int>("changesSent");
    QTest::newRow("read-back differs") << true << QStringLiteral("在第 1/3 步停止：模块读回的设定值与写入的不同")
                                       << QStringLiteral("没有一步完成") << QStringLiteral("未完成：第 1–3 步") << 15
                                       << 1;
    QTest::newRow("alarm during a wait") << false << QStringLiteral("在第 2/3 步停止：出现报警：模块温度")
                                         << QStringLiteral("已完成：第 1 步") << QStringLiteral("未完成：第 2–3 步")
                                         << 20 << 1;
}

void TestPresetPanel::abortIsToldWithWhatWasApplied()
{
    QFETCH(bool, capped);
    QFETCH(QString, why);
    QFETCH(QString, applied);
    QFETCH(QString, notApplied);
    QFETCH(int, laserStands);
    QFETCH(int, changesSent);

    PanelFixture f;
    PlayedModule module(f);
    if (capped) {
        module.cap[size_t(dvs::Device::Laser)] = 15;
    } else {
        // Once the laser's set-point is written the module runs hot: 90 ℃ (its word is 1000 + 10 × ℃)
        // against an alarm at 60.
        dvs::AlarmLimits limits {};
        limits[size_t(dvs::StatusField::ModuleTemperature)].hihi = 60;
        f.session.alarms()->setLimits(limits);
        module.statusAfterASet = dvs::testing::statusFrame(dvs::StatusField::ModuleTemperature, 1900);
    }
    dvs::Preset preset;
    preset.name = QStringLiteral("warm-up");
    preset.steps = {dvs::PresetStep::setPoint(dvs::Device::Laser, 20, 0.0), dvs::PresetStep::wait(600),
        dvs::PresetStep::pump(dvs::Device::Laser, true)};
    QVERIFY(applyFromTheWindow(f, module, preset));

    QTRY_VERIFY_WITH_TIMEOUT(messageBox(f, "presetNotice") && messageBox(f, "presetNotice")->isVisible(), 60000);
    const QString told = dvs::plainMessage(messageBox(f, "presetNotice")->text());
    QVERIFY2(told.contains(why), qPrintable(told));
    QVERIFY2(told.contains(applied), qPrintable(told));
    QVERIFY2(told.contains(notApplied), qPrintable(told));
    QVERIFY2(told.contains(QStringLiteral("激光器电流 %1 mA").arg(laserStands)), qPrintable(told));
    QCOMPARE(f.label("presetStatus")->text(), QStringLiteral("预设未完成"));
    QVERIFY(f.label("presetStatus")->toolTip().startsWith(QStringLiteral("预设“warm-up”未完成：")));
    QCOMPARE(messageBox(f, "presetNotice")->icon(), QMessageBox::Warning);

    QCOMPARE(module.changes().size(), changesSent); // the set-point alone: no pump
    QCOMPARE(f.spinBox("spinBox")->value(), laserStands);
    QVERIFY(!f.button("pushButton_7")->isChecked());
    QVERIFY(f.button("pushButton_5")->isEnabled());
}

void TestPresetPanel::savesTheModulesSetPointsAndTheShownPumps()
{
    PanelFixture f;
    PlayedModule module(f);
    module.setPoints = {120, 50, 0, 900};
    // The presets can be looked at with the port closed, not saved or applied.
    f.click("presetButton");
    auto *dialog = f.window->findChild<QDialog *>(QStringLiteral("presetDialog"));
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(dialog->findChild<QListWidget *>(QStringLiteral("presetList"))->count(), 0);
    auto *saveButton = dialog->findChild<QPushButton *>(QStringLiteral("presetSaveButton"));
    QVERIFY(!saveButton->isEnabled());
    QVERIFY(!dialog->findChild<QPushButton *>(QStringLiteral("presetApplyButton"))->isEnabled());

    QVERIFY(f.openPort());
    QVERIFY(saveButton->isEnabled());  // as soon as the port opens
    f.click("pushButton_7");           // the laser's pump on: the module does not report it, the button shows it
    f.spinBox("spinBox")->setValue(7); // shown, but not what the module holds

    const int before = module.received.size();
    QTest::mouseClick(saveButton, Qt::LeftButton);
    QCOMPARE(module.received.size(), before + 1); // the set-points asked of the module, nothing else
    QCOMPARE(module.received.last().code, dvs::kParameterQuery);
    QDialog *save = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((save = f.window->findChild<QDialog *>(QStringLiteral("presetSaveDialog"))), 30000);
    QTRY_VERIFY(save->isVisible());

    auto *name = save->findChild<QLineEdit *>(QStringLiteral("presetName"));
    auto *description = save->findChild<QLineEdit *>(QStringLiteral("presetDescription"));
    auto *rate = save->findChild<QSpinBox *>(QStringLiteral("presetRate"));
    auto *problem = save->findChild<QLabel *>(QStringLiteral("presetProblem"));
    QTest::keyClicks(name, QStringLiteral("../up"));
    description->setText(QStringLiteral("日常启动")); // QTest types ASCII only
    rate->setValue(25);
    auto pressSave = [&save] {
        auto *buttons = save->findChild<QDialogButtonBox *>();
        QVERIFY(buttons);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Save), Qt::LeftButton);
    };
    pressSave();
    QVERIFY2(problem->text().startsWith(QStringLiteral("名称不可用")), qPrintable(problem->text()));
    QVERIFY(save->isVisible());

    name->clear();
    QTest::keyClicks(name, QStringLiteral("daily"));
    pressSave();
    QVERIFY(!save->isVisible());
    QCOMPARE(module.received.size(), before + 1); // saving sent nothing

    dvs::Preset saved;
    QString error;
    QVERIFY2(dvs::PresetDirectory::forUser().load(QStringLiteral("daily"), &saved, &error), qPrintable(error));
    QCOMPARE(saved.description, QStringLiteral("日常启动"));
    QCOMPARE(saved,
        dvs::presetFromState(
            QStringLiteral("daily"), QStringLiteral("日常启动"), {120, 50, 0, 900}, {true, false, false, false}, 25.0));
    // Listed and chosen at once.
    auto *list = dialog->findChild<QListWidget *>(QStringLiteral("presetList"));
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->currentItem()->text(), QStringLiteral("daily"));

    // A name already taken is replaced on the second press only.
    module.setPoints = {100, 50, 0, 900};
    QTest::mouseClick(saveButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT((save = f.window->findChild<QDialog *>(QStringLiteral("presetSaveDialog"))) &&
            save->isVisible() && save->findChild<QLineEdit *>(QStringLiteral("presetName"))->text().isEmpty(),
        30000);
    QTest::keyClicks(save->findChild<QLineEdit *>(QStringLiteral("presetName")), QStringLiteral("daily"));
    pressSave();
    QVERIFY(save->isVisible());
    QVERIFY(save->findChild<QLabel *>(QStringLiteral("presetProblem"))->text().contains(QStringLiteral("再按一次")));
    QVERIFY(dvs::PresetDirectory::forUser().load(QStringLiteral("daily"), &saved, &error));
    QCOMPARE(saved.steps.first().milliamps, quint16(120));
    pressSave();
    QVERIFY(!save->isVisible());
    QVERIFY(dvs::PresetDirectory::forUser().load(QStringLiteral("daily"), &saved, &error));
    QCOMPARE(saved.steps.first().milliamps, quint16(100));
}

QTEST_MAIN(TestPresetPanel)
#include "tst_presetpanel.moc"
