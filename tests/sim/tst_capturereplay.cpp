// A session of the real window with the real dvs-module-sim, recorded with
// its raw data, replayed into a new window through the port
// "replay:CAPTURE": the same frames reach the window, in the same order,
// and give the same readings, the same recorder rows (but for the time of
// reception) and the same hex log.
#include "app/session.h"
#include "device/cmdserver.h"
#include "device/readingstream.h"
#include "panel/apptheme.h"
#include "panel/recordingcontrol.h"
#include "panel/widget.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <memory>

namespace {

void dropDebugLines(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg)
        fprintf(stderr, "%s\n", qPrintable(message));
}

// What the operator and the files got from one session.
struct Observed {
    QList<QByteArray> frames;            // as the link handed them to the window
    QList<dvs::StatusReadings> readings; // as the stream decoded them
    QList<dvs::SetPoints> setPoints;
    QList<QByteArray> rows; // the CSV rows without their first field, the time
    QString log;            // the hex log at the end
};

QList<QByteArray> rowsWithoutTime(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> rows;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.isEmpty())
            rows.append(line.mid(line.indexOf(',') + 1));
    }
    return rows;
}

// The window on one port, built as the program builds it, recording to
// csvPath (with its raw data when asked, ticked in the record button's
// context menu), with every frame and decoded value kept in *session.
class Window
{
public:
    Window(const QString &port, const QString &csvPath, bool rawCapture, Observed *session)
        : m_session(session)
    {
        qputenv("DVS_EXTRA_PORTS", port.toUtf8());
        dvs::PanelParts parts = m_parts.panelParts();
        parts.choosePath = [csvPath](QWidget *, const QString &) { return csvPath; };
        dvs::applyPanelLook();
        m_window = std::make_unique<Widget>(parts);
        qunsetenv("DVS_EXTRA_PORTS");
        m_window->show();
        for (QAction *action : button("recordButton")->actions()) {
            if (action->isCheckable())
                action->setChecked(rawCapture);
        }
        QObject::connect(m_parts.link(), &CmdServer::sig_sendResponse,
            [session](const QByteArray &frame) { session->frames.append(frame); });
        QObject::connect(m_parts.readings(), &dvs::ReadingStream::statusReceived,
            [session](const dvs::StatusSample &s) { session->readings.append(s.values); });
        QObject::connect(m_parts.readings(), &dvs::ReadingStream::parametersReceived,
            [session](const dvs::ParameterSample &p) { session->setPoints.append(p.setPoints); });
        auto *ports = m_window->findChild<QComboBox *>(QStringLiteral("comboBox"));
        ports->setCurrentIndex(ports->findText(port));
    }

    QPushButton *button(const char *name) const { return m_window->findChild<QPushButton *>(QLatin1String(name)); }
    void click(const char *name) const { QTest::mouseClick(button(name), Qt::LeftButton); }
    QString log() const { return m_window->findChild<QTextEdit *>(QStringLiteral("textEdit"))->toPlainText(); }

    // Stops recording and closes the window; the session keeps the log.
    void finish()
    {
        click("recordButton");
        m_session->log = log();
        m_window.reset();
    }

private:
    Observed *m_session;
    dvs::Session m_parts;
    std::unique_ptr<Widget> m_window;
};

} // namespace

class TstCaptureReplay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("dvs-tests"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_capturereplay"));
        qInstallMessageHandler(dropDebugLines);
    }

    void replayGivesTheLiveSession()
    {
        QTemporaryDir dir;
        const QString livePath = dir.filePath(QStringLiteral("live.csv"));
        const QString capture = dvs::RecordingControl::capturePath(livePath);
        QCOMPARE(capture, dir.filePath(QStringLiteral("live.cap")));

        // Live: a few single refreshes, the set-points, a pump and a refresh
        // after it, each answer in the log before the next press.
        QProcess simulator;
        simulator.start(QStringLiteral(SIM_PROGRAM), {"--pty", "--quiet"});
        QVERIFY(simulator.waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(simulator.canReadLine(), 10000);
        const QString device = QString::fromLocal8Bit(simulator.readLine()).trimmed();
        Observed live;
        {
            Window window(device, livePath, true, &live);
            window.click("pushButton");
            QVERIFY(window.button("pushButton")->isChecked());
            window.click("recordButton");
            QVERIFY(window.button("recordButton")->isChecked());
            const auto answered = [&](const char *button) {
                const int before = live.frames.size();
                window.click(button);
                QTRY_VERIFY_WITH_TIMEOUT(live.frames.size() > before, 10000);
                const QString shown = QString::fromLatin1(live.frames.last().toHex());
                QTRY_COMPARE_WITH_TIMEOUT(window.log(), shown, 10000);
            };
            answered("pushButton_3");
            answered("pushButton_3");
            answered("pushButton_4");
            window.click("pushButton_7"); // the laser pump: no answer
            answered("pushButton_3");
            window.finish();
        }
        simulator.terminate();
        QVERIFY(simulator.waitForFinished(10000));
        QCOMPARE(live.readings.size(), 3);
        QCOMPARE(live.setPoints.size(), 1);
        QCOMPARE(live.frames.size(), 4);
        QVERIFY(QFile::exists(capture));

        // Replayed: the window sends one refresh, which starts the module's
        // side of the capture, and takes whatever comes.
        Observed replayed;
        const QString replayPath = dir.filePath(QStringLiteral("replayed.csv"));
        {
            Window window(QStringLiteral("replay:") + capture, replayPath, false, &replayed);
            window.click("pushButton");
            QVERIFY(window.button("pushButton")->isChecked());
            window.click("recordButton");
            window.click("pushButton_3");
            QTRY_COMPARE_WITH_TIMEOUT(replayed.frames.size(), live.frames.size(), 20000);
            QTRY_COMPARE_WITH_TIMEOUT(window.log(), live.log, 10000);
            window.finish();
        }
        QVERIFY(!QFile::exists(dvs::RecordingControl::capturePath(replayPath)));

        QCOMPARE(replayed.frames, live.frames);
        QVERIFY(replayed.readings == live.readings);
        QVERIFY(replayed.setPoints == live.setPoints);
        QCOMPARE(replayed.log, live.log);
        const QList<QByteArray> rows = rowsWithoutTime(livePath);
        QCOMPARE(rows.size(), 1 + 3); // the header and a row per status frame
        QCOMPARE(rowsWithoutTime(replayPath), rows);
    }
};

QTEST_MAIN(TstCaptureReplay)
#include "tst_capturereplay.moc"
