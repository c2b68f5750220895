// The real dvs-module-sim program on its pseudo-terminal: the device path on
// its first line, a line per command, and on SIGTERM a summary whose count of
// status frames matches what the host received, even under a flood.
#include "tests/sim/hostline.h"

#include "device/protocol.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

// Starts the program with these arguments and --pty; the device path, or
// empty when it did not come up.
QString startSimulator(QProcess *process, const QStringList &arguments)
{
    process->start(QStringLiteral(SIM_PROGRAM), QStringList {"--pty"} + arguments);
    if (!process->waitForStarted(5000))
        return QString();
    while (!process->canReadLine()) {
        if (!process->waitForReadyRead(5000))
            return QString();
    }
    return QString::fromLocal8Bit(process->readLine()).trimmed();
}

QStringList stopAndReadLines(QProcess *process)
{
    process->terminate(); // SIGTERM
    if (!process->waitForFinished(5000))
        process->kill();
    return QString::fromLocal8Bit(process->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

class TstSimProcess : public QObject
{
    Q_OBJECT

private slots:
    void printsDeviceAndACommandLogLine();
    void summaryCountsFloodExactly();
};

void TstSimProcess::printsDeviceAndACommandLogLine()
{
    QProcess process;
    const QString device = startSimulator(&process, {});
    QVERIFY2(device.startsWith("/dev/pts/"), qPrintable(device));
    HostLine host(device);
    QVERIFY(host.isOpen());
    host.send(dvs::pumpOnCode(dvs::Device::Raman));
    host.send(dvs::setPointCode(dvs::Device::Laser), 120);
    QByteArray broken = dvs::commandFrame(dvs::kStatusQuery);
    broken[10] = char(broken[10] ^ 1);
    host.port().write(broken);
    host.send(dvs::kStatusQuery);
    QVERIFY(host.waitForBytes(dvs::kStatusFrameMinLength));

    const QStringList lines = stopAndReadLines(&process);
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(lines.mid(0, 4),
        (QStringList {"pump raman on", "set laser 120", "bad frame ignored (1 so far)", "query status"}));
    QVERIFY2(lines.last().startsWith("sent 1 status frames, 0 parameter frames; received 3 commands, 1 bad frames"),
        qPrintable(lines.last()));
}

void TstSimProcess::summaryCountsFloodExactly()
{
    QProcess process;
    const QString device = startSimulator(&process, {"--flood", "--quiet"});
    QVERIFY2(device.startsWith("/dev/pts/"), qPrintable(device));
    HostLine host(device);
    QVERIFY(host.isOpen());
    host.send(dvs::kStatusQuery);
    QVERIFY(host.waitForBytes(20 * dvs::kStatusFrameMinLength));

    // The host keeps reading while the program shuts down.
    process.terminate();
    QTRY_VERIFY_WITH_TIMEOUT(process.state() == QProcess::NotRunning, 5000);
    const QStringList lines = QString::fromLocal8Bit(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    const QRegularExpressionMatch sent =
        QRegularExpression("^sent (\\d+) status frames").match(lines.value(lines.size() - 1));
    QVERIFY2(sent.hasMatch(), qPrintable(lines.join('|')));

    int used = 0;
    const QVector<QByteArray> frames = responseFrames(host.received(), &used);
    QCOMPARE(frames.size(), sent.captured(1).toInt());
    QCOMPARE(used, host.received().size());
}

QTEST_GUILESS_MAIN(TstSimProcess)
#include "tst_simprocess.moc"
