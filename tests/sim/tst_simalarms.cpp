// The alarms end to end: the real panel against the real dvs-module-sim
// program, whose laser temperature ramps across the limits; the value label
// turns amber, then red, the alarm button counts, the alarm list shows the
// alarm, "确认" acknowledges it, and the journal has every transition.
#include "ui_widget.h"

#include "alarms/alarmengine.h"
#include "alarms/alarmjournal.h"
#include "app/session.h"
#include "panel/apptheme.h"
#include "panel/alarmlistdialog.h"
#include "panel/alarmlistmodel.h"
#include "panel/widget.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const int kLaserTemperature = int(dvs::StatusField::LaserTemperature);

// The colour a button is filled with, beside its left edge.
QColor fillOf(QWidget *button) { return button->grab().toImage().pixelColor(4, button->height() / 2); }

QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TstSimAlarms : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void rampAcrossTheLimits();

private:
    template<typename T> T *child(const char *name) const
    {
        T *widget = window->findChild<T *>(QString::fromLatin1(name));
        if (!widget)
            qFatal("the window has no %s", name);
        return widget;
    }

    QTemporaryDir home;
    std::unique_ptr<QProcess> simulator;
    std::unique_ptr<dvs::Session> session;
    std::unique_ptr<Widget> window;
};

void TstSimAlarms::initTestCase()
{
    // The journal and the limits of this test, not the user's.
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    simulator = std::make_unique<QProcess>();
    // Over hi 60 after 1.5 s, over hihi 70 after 4.5 s, held at 75 from 6 s.
    simulator->start(QStringLiteral(SIM_PROGRAM), {"--pty", "--quiet", "--ramp", "laser_temperature_C:55:75:6"});
    QVERIFY(simulator->waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(simulator->canReadLine(), 5000);
    const QString device = QString::fromLocal8Bit(simulator->readLine()).trimmed();
    QVERIFY2(device.startsWith("/dev/pts/"), qPrintable(device));

    qputenv("DVS_EXTRA_PORTS", device.toLocal8Bit());
    session = std::make_unique<dvs::Session>();
    dvs::AlarmLimits limits {};
    limits[size_t(kLaserTemperature)].hi = 60;
    limits[size_t(kLaserTemperature)].hihi = 70;
    session->alarms()->setLimits(limits);
    dvs::applyPanelLook();
    window = std::make_unique<Widget>(session->panelParts());
    qunsetenv("DVS_EXTRA_PORTS");
    window->show();
}

void TstSimAlarms::cleanupTestCase()
{
    window.reset();
    session.reset();
    if (simulator && simulator->state() != QProcess::NotRunning) {
        simulator->terminate();
        if (!simulator->waitForFinished(5000))
            simulator->kill();
    }
}

void TstSimAlarms::rampAcrossTheLimits()
{
    QPushButton *alarmButton = child<QPushButton>("alarmButton");
    QCOMPARE(alarmButton->text(), QStringLiteral("报警"));
    QComboBox *ports = child<QComboBox>("comboBox");
    ports->setCurrentIndex(ports->count() - 1);
    QTest::mouseClick(child<QPushButton>("pushButton"), Qt::LeftButton); // 打开串口
    QVERIFY(child<QPushButton>("pushButton")->isChecked());
    QTest::mouseClick(child<QPushButton>("pushButton_2"), Qt::LeftButton); // 实时刷新

    QLabel *label = child<QLabel>("label_4"); // the laser temperature
    QTRY_COMPARE_WITH_TIMEOUT(label->property("alarm").toString(), QStringLiteral("warning-new"), 15000);
    QVERIFY2(label->toolTip().startsWith(QStringLiteral("高限 60 ℃：")), qPrintable(label->toolTip()));
    QCOMPARE(alarmButton->text(), QStringLiteral("报警 1"));
    QTRY_COMPARE_WITH_TIMEOUT(label->property("alarm").toString(), QStringLiteral("alarm-new"), 15000);
    QCOMPARE(alarmButton->property("alarm").toString(), QStringLiteral("alarm-new"));
    // The button itself turns red, not only its property.
    const QColor pressing = fillOf(alarmButton);
    QVERIFY2(
        pressing.red() > pressing.green() + 80 && pressing.red() > pressing.blue() + 80, qPrintable(pressing.name()));

    QTest::mouseClick(alarmButton, Qt::LeftButton);
    auto *list = window->findChild<dvs::AlarmListDialog *>();
    QVERIFY(list);
    QVERIFY(list->isVisible());
    dvs::AlarmListModel *model = list->model();
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->data(model->index(0, dvs::AlarmListModel::Reading)).toString(), QStringLiteral("Unl激光器温度"));
    QCOMPARE(model->data(model->index(0, dvs::AlarmListModel::Limit)).toString(), QStringLiteral("高高限 70 ℃"));
    QCOMPARE(model->data(model->index(0, dvs::AlarmListModel::State)).toString(), QStringLiteral("报警未确认"));
    const double raisedAt =
        model->data(model->index(0, dvs::AlarmListModel::ValueAtRaising)).toString().section(' ', 0, 0).toDouble();
    QVERIFY2(raisedAt > 70 && raisedAt <= 75, qPrintable(QString::number(raisedAt)));

    list->table()->selectRow(0);
    QPushButton *acknowledge = nullptr;
    for (QPushButton *b : list->findChildren<QPushButton *>()) {
        if (b->text() == QStringLiteral("确认"))
            acknowledge = b;
    }
    QVERIFY(acknowledge && acknowledge->isEnabled());
    QTest::mouseClick(acknowledge, Qt::LeftButton);
    QCOMPARE(model->data(model->index(0, dvs::AlarmListModel::State)).toString(), QStringLiteral("报警已确认"));
    QCOMPARE(label->property("alarm").toString(), QStringLiteral("alarm"));
    QCOMPARE(alarmButton->property("alarm").toString(), QString());
    QCOMPARE(alarmButton->text(), QStringLiteral("报警 1"));
    // Acknowledged, it looks like the buttons beside it again.
    QCOMPARE(fillOf(alarmButton), fillOf(child<QPushButton>("trendButton")));

    // Every transition is in the journal, with the operator's acknowledgement.
    session->journal()->flush();
    const QString journal = readAll(session->journal()->pathFor(QDate::currentDate()));
    for (const char *row :
        {",laser_temperature_C,Unl激光器温度,raised,hi,60,", ",escalated,hihi,70,", ",acknowledged,hihi,70,"}) {
        QVERIFY2(journal.contains(QString::fromUtf8(row)), qPrintable(journal));
    }
}

QTEST_MAIN(TstSimAlarms)
#include "tst_simalarms.moc"
