// Recording from the real window against the real dvs-module-sim program:
// the auto refresh for five frames and the line-rate flood for five hundred,
// and the file holds one row for every status frame the simulator says it
// sent.
#include "app/session.h"
#include "panel/apptheme.h"
#include "panel/widget.h"

#include <QComboBox>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <utility>

class TstSimRecord : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rowsMatchFramesSent_data();
    void rowsMatchFramesSent();
};

namespace {

const qint64 kInFlightAtHangUp = 4;

// True once the process is stopped (by SIGSTOP): its state in /proc is "T".
bool isStopped(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const int end = line.lastIndexOf(')');
    return end >= 0 && line.mid(end + 2, 1) == "T";
}

// The window's two debug lines per frame, thousands of them under the flood.
void dropDebugLines(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg)
        fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

void TstSimRecord::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    qInstallMessageHandler(dropDebugLines);
}

void TstSimRecord::rowsMatchFramesSent_data()
{
    QTest::addColumn<QStringList>("simArguments");
    QTest::addColumn<QString>("pressed"); // the button that makes the frames come
    QTest::addColumn<int>("frames");      // recorded before the module stops
    QTest::newRow("auto refresh") << QStringList {"--pty", "--quiet"} << "pushButton_2" << 5;
    QTest::newRow("flood") << QStringList {"--pty", "--quiet", "--flood"} << "pushButton_3" << 500;
}

void TstSimRecord::rowsMatchFramesSent()
{
    QFETCH(QStringList, simArguments);
    QFETCH(QString, pressed);
    QFETCH(int, frames);
    QTemporaryDir dir;
    const QString path = dir.filePath("run.csv");

    QProcess simulator;
    simulator.start(QStringLiteral(SIM_PROGRAM), simArguments);
    QVERIFY(simulator.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(simulator.canReadLine(), 10000);
    const QString device = QString::fromLocal8Bit(simulator.readLine()).trimmed();

    qputenv("DVS_EXTRA_PORTS", device.toUtf8());
    dvs::Session session;
    dvs::PanelParts parts = session.panelParts();
    parts.choosePath = [&](QWidget *, const QString &) { return path; };
    dvs::applyPanelLook();
    auto window = std::make_unique<Widget>(parts);
    qunsetenv("DVS_EXTRA_PORTS");
    window->show();
    auto *ports = window->findChild<QComboBox *>("comboBox");
    auto *open = window->findChild<QPushButton *>("pushButton");
    auto *record = window->findChild<QPushButton *>("recordButton");
    ports->setCurrentIndex(ports->count() - 1);

    // Recording first, so that the file sees every frame from the first on.
    QTest::mouseClick(record, Qt::LeftButton);
    QVERIFY(record->isChecked());
    QTest::mouseClick(open, Qt::LeftButton);
    QVERIFY(open->isChecked());
    QTest::mouseClick(window->findChild<QPushButton *>(pressed), Qt::LeftButton);
    // One query a second, or the line's 217 frames a second.
    QTRY_VERIFY_WITH_TIMEOUT(session.readings()->statusCount() >= frames, 60000);

    // The module holds still (SIGSTOP) and the window reads what is on the
    // line, however late a loaded machine lets it: the count holds between
    // two looks with the event loop run in between.
    const qint64 pid = simulator.processId();
    QVERIFY(::kill(pid_t(pid), SIGSTOP) == 0);
    QTRY_VERIFY_WITH_TIMEOUT(isStopped(pid), 10000);
    qint64 seen = -1;
    const auto settled = [&] {
        const qint64 now = session.readings()->statusCount();
        return std::exchange(seen, now) == now;
    };
    QTRY_VERIFY_WITH_TIMEOUT(settled(), 10000);
    // Then it ends (the SIGTERM waits for the SIGCONT); the port is lost.
    simulator.terminate();
    QVERIFY(::kill(pid_t(pid), SIGCONT) == 0);
    QVERIFY(simulator.waitForFinished(10000));
    const QString summary = QString::fromLocal8Bit(simulator.readAllStandardOutput());
    const QRegularExpressionMatch sent = QRegularExpression("sent (\\d+) status frames").match(summary);
    QVERIFY2(sent.hasMatch(), qPrintable(summary));
    const qint64 sentFrames = sent.captured(1).toLongLong();
    QTRY_VERIFY_WITH_TIMEOUT(!open->isChecked(), 10000);
    QVERIFY(record->isChecked()); // a lost device does not end the recording
    QTest::mouseClick(record, Qt::LeftButton);
    QVERIFY(!record->isChecked());

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const qint64 rows = file.readAll().count('\n') - 1;
    const qint64 decoded = session.readings()->statusCount();
    qInfo("%lld rows, %lld frames decoded, %lld frames sent", rows, decoded, sentFrames);
    QVERIFY2(sentFrames >= frames, qPrintable(summary));
    // Every frame the link decoded is a row.
    QCOMPARE(rows, decoded);
    // Frames the module sent after it went on, before it read its SIGTERM,
    // may be lost with the line as it hangs up.
    QVERIFY2(rows <= sentFrames && rows >= sentFrames - kInFlightAtHangUp,
        qPrintable(QStringLiteral("%1 rows, %2 frames sent").arg(rows).arg(sentFrames)));
}

QTEST_MAIN(TstSimRecord)
#include "tst_simrecord.moc"
