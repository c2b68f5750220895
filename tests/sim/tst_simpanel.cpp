// The real panel window against the real dvs-module-sim program, as an
// operator meets them: the simulator's device is the last entry of the port
// list; open, refresh, fetch the set-points, switch a pump on.
#include "ui_widget.h"

#include "app/session.h"
#include "panel/apptheme.h"
#include "panel/statusdisplay.h"
#include "panel/widget.h"
#include "sim/modulestate.h"

#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <memory>

using dvs::StatusField;

namespace {

// Where a bench module's readings lie with every pump off.
struct PlausibleRange {
    // The readings that share one plausible range; a group may hold any number of fields.
    std::initializer_list<StatusField> fields;
    double low, high;
};

// The five groups hold 5 + 1 + 5 + 4 + 4 = 19 fields, one for each value label. Both bounds are
// inclusive, so the drive currents' 0 to 0 demands exactly zero with every pump off.
const PlausibleRange kIdleRanges[] = {
    {{StatusField::GratingTemperature, StatusField::LaserTemperature, StatusField::PulseEdfaTemperature,
         StatusField::RamanTemperature, StatusField::ProbeEdfaTemperature},
        20, 30},
    {{StatusField::ModuleTemperature}, 30, 40},
    {{StatusField::LaserCoolerCurrent, StatusField::PulseEdfaCoolerCurrent, StatusField::RamanCoolerCurrent,
         StatusField::ProbeEdfaCoolerCurrent, StatusField::GratingCoolerCurrent},
        -100, 100},
    {{StatusField::RamanPower, StatusField::PulseEdfaPower, StatusField::ProbeEdfaPower, StatusField::LaserPower}, -45,
        -35},
    {{StatusField::LaserCurrent, StatusField::PulseEdfaCurrent, StatusField::RamanCurrent,
         StatusField::ProbeEdfaCurrent},
        0, 0},
};

// The number in front of the unit ("25.3 ℃"); NaN when there is none.
double shownValue(const QLabel *label)
{
    bool ok = false;
    // section(' ', 0, 0) keeps the text before the first space, so "25.3 ℃" gives 25.3; a label
    // with no leading number fails the conversion.
    const double value = label->text().section(' ', 0, 0).toDouble(&ok);
    // NaN fails every comparison, so labelsOutOfRange reports a label that shows no number.
    return ok ? value : qQNaN();
}

} // namespace

class TstSimPanel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void operatorWatchesTheSimulatedModule();

private:
    template<typename T> T *child(const QString &name) const
    {
        // A missing name ends the whole run with qFatal, so no test goes on to use a null widget.
        T *widget = window->findChild<T *>(name);
        if (!widget)
            qFatal("the window has no %s", qPrintable(name));
        return widget;
    }
    template<typename T> T *child(const char *name) const { return child<T>(QString::fromLatin1(name)); }
    void click(const char *button) { QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton); }
    QString labelsOutOfRange() const; // empty when all nineteen are plausible
    void learnWidgetNames();

    std::unique_ptr<QProcess> simulator;
    std::unique_ptr<dvs::Session> session;
    std::unique_ptr<Widget> window;
    QString device;
    // Object names of the window's value labels and spin boxes, from the
    // panel's own display tables.
    QMap<StatusField, QString> labelNames;
    QMap<dvs::Device, QString> spinBoxNames;
};

void TstSimPanel::learnWidgetNames()
{
    // A throwaway form built from the same Ui class gives the same object names as the window's,
    // taken from the panel's own readingLabels and kSetPointDisplays tables.
    QWidget scratch;
    Ui::Widget form;
    form.setupUi(&scratch);
    const QVector<dvs::ValueLabel *> labels = dvs::readingLabels(&scratch);
    // This assumes readingLabels lists its labels in StatusField order, at least kStatusFieldCount
    // of them.
    for (int field = 0; field < dvs::kStatusFieldCount; ++field)
        labelNames[dvs::StatusField(field)] = labels.at(field)->objectName();
    for (const dvs::SetPointDisplay &display : dvs::kSetPointDisplays)
        spinBoxNames[display.device] = (form.*display.spinBox)->objectName();
}

void TstSimPanel::init()
{
    // init runs before every test function; the member maps outlive it, so the names are learnt
    // once.
    if (labelNames.isEmpty())
        learnWidgetNames();
    QCOMPARE(labelNames.size(), dvs::kStatusFieldCount);

    simulator = std::make_unique<QProcess>();
    simulator->start(QStringLiteral(SIM_PROGRAM), {"--pty"});
    QVERIFY(simulator->waitForStarted(5000));
    // The program's first line on standard output is the device path it opened; it gets 5 s to
    // print it.
    QTRY_VERIFY_WITH_TIMEOUT(simulator->canReadLine(), 5000);
    device = QString::fromLocal8Bit(simulator->readLine()).trimmed();
    QVERIFY2(device.startsWith("/dev/pts/"), qPrintable(device));

    // DVS_EXTRA_PORTS is in the environment only while the Session and Widget are built, and it is
    // gone by the time the test runs.
    qputenv("DVS_EXTRA_PORTS", device.toLocal8Bit());
    session = std::make_unique<dvs::Session>();
    dvs::applyPanelLook();
    window = std::make_unique<Widget>(session->panelParts());
    qunsetenv("DVS_EXTRA_PORTS");
    window->show();
}

void TstSimPanel::cleanup()
{
    // The window goes first, since it was built from the session's parts.
    window.reset();
    session.reset(); // closes the port before the module goes
    // The test body may have ended the program itself; otherwise it gets SIGTERM and, after 5 s,
    // SIGKILL.
    if (simulator && simulator->state() != QProcess::NotRunning) {
        simulator->terminate();
        if (!simulator->waitForFinished(5000))
            simulator->kill();
    }
    simulator.reset();
}

QString TstSimPanel::labelsOutOfRange() const
{
    QStringList wrong;
    for (const PlausibleRange &range : kIdleRanges) {
        for (StatusField field : range.fields) {
            const QLabel *label = child<QLabel>(labelNames.value(field));
            const double value = shownValue(label);
            // Written as a negated range test so that a NaN from shownValue also counts as wrong.
            if (!(value >= range.low && value <= range.high))
                wrong << QStringLiteral("%1 \"%2\"").arg(label->objectName(), label->text());
        }
    }
    return wrong.join(", ");
}

void TstSimPanel::operatorWatchesTheSimulatedModule()
{
    QComboBox *ports = child<QComboBox>("comboBox");
    // The simulator's device is the last port in the list, and comparing the text checks that it
    // is the one chosen.
    ports->setCurrentIndex(ports->count() - 1);
    QCOMPARE(ports->currentText(), device);
    click("pushButton"); // 打开串口
    QVERIFY(child<QPushButton>("pushButton")->isChecked());

    click("pushButton_3"); // 单次刷新
    // labelsOutOfRange is called twice: once for the condition and once more for the failure
    // message.
    QTRY_VERIFY2_WITH_TIMEOUT(labelsOutOfRange().isEmpty(), qPrintable(labelsOutOfRange()), 5000);

    click("pushButton_4"); // 获取参数
    // A fresh ModuleState supplies the set-points the spin boxes must show once the module has
    // answered.
    const dvs::SetPoints setPoints = sim::ModuleState().setPoints();
    for (const dvs::SetPointDisplay &display : dvs::kSetPointDisplays) {
        const QSpinBox *box = child<QSpinBox>(spinBoxNames.value(display.device));
        QTRY_COMPARE_WITH_TIMEOUT(box->value(), int(setPoints[int(display.device)]), 5000);
    }

    // The laser pump on: its current climbs to the set-point within a second.
    click("pushButton_7");
    QVERIFY(child<QPushButton>("pushButton_7")->isChecked());
    const QLabel *laserCurrent = child<QLabel>("label_2");
    const double target = setPoints[int(dvs::Device::Laser)];
    QTRY_VERIFY2_WITH_TIMEOUT(
        (click("pushButton_3"), qAbs(shownValue(laserCurrent) - target) <= 1), qPrintable(laserCurrent->text()), 5000);

    // The module saw every command.
    window.reset();
    // Closing the session first lets the program take SIGTERM with the port already shut; waiting
    // for it to finish makes its whole log readable.
    session.reset();
    simulator->terminate();
    QVERIFY(simulator->waitForFinished(5000));
    const QString log = QString::fromLocal8Bit(simulator->readAllStandardOutput());
    for (const char *line : {"query status", "query parameters", "pump laser on"})
        QVERIFY2(log.contains(QLatin1String(line)), qPrintable(log));
}

QTEST_MAIN(TstSimPanel)
#include "tst_simpanel.moc"
