// Recording from the window: the record button, the save path it asks for
// and remembers, and what the operator sees when the file cannot be written.
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "tests/panel/panelfixture.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/frames.h"

namespace {

QByteArray statusFrame(quint16 gratingTemperature)
{
    return dvs::testing::statusFrame(dvs::StatusField::GratingTemperature, gratingTemperature);
}

QList<QByteArray> fileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Stands in for the recorder's save dialog: it answers with `answer` and
// keeps what it was offered.
struct Chooser {
    QString answer;
    QStringList offered;
    dvs::PathChooser answering()
    {
        return [this](QWidget *, const QString &proposed) {
            offered << proposed;
            return answer;
        };
    }
};

// The warning box that the window shows, when it is there.
QMessageBox *warningBox(const PanelFixture &f)
{
    auto *box = f.window->findChild<QMessageBox *>();
    return box && box->isVisible() ? box : nullptr;
}

} // namespace

class TestRecording : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void recordsFramesBetweenTwoPresses();
    void proposesATimedNameAndRemembersTheFolder();
    void cancelLeavesEverythingAsItWas();
    void folderWhereRecordingCouldNotStartIsNotRemembered();
    void unwritableFileReleasesTheButtonAndWarns();
    void writeFailingMidwayStopsWithRowsIntact();
    void lostDeviceDoesNotStopTheRecording();
    void closingTheWindowFinishesTheFile();
    void closingTheWindowWhenTheLastWriteFails();

private:
    QTemporaryDir m_dir;
};

void TestRecording::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("dvs-tests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_recording"));
}

void TestRecording::init() { QSettings().clear(); }

void TestRecording::recordsFramesBetweenTwoPresses()
{
    Chooser chooser {m_dir.filePath("two.csv"), {}};
    PanelFixture f(QString(), chooser.answering());
    QVERIFY(f.openPort());
    QPushButton *record = f.button("recordButton");
    QVERIFY(record->isEnabled());

    f.click("recordButton");
    QVERIFY(record->isChecked());
    QCOMPARE(record->text(), QStringLiteral("停止记录"));
    f.module.write(statusFrame(253));
    QTRY_COMPARE(f.label("label_240")->text(), QStringLiteral("25.3 ℃"));
    f.module.write(statusFrame(254));
    QTRY_COMPARE(f.label("label_240")->text(), QStringLiteral("25.4 ℃"));
    f.click("recordButton");
    QVERIFY(!record->isChecked());
    QCOMPARE(record->text(), QStringLiteral("开始记录"));
    f.module.write(statusFrame(255)); // after the stop: not in the file
    QTRY_COMPARE(f.label("label_240")->text(), QStringLiteral("25.5 ℃"));

    const QList<QByteArray> lines = fileLines(chooser.answer);
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines.at(0).startsWith("\xEF\xBB\xBF"));
    QCOMPARE(lines.at(1).split(',').at(1), QByteArray("25.3"));
    QCOMPARE(lines.at(2).split(',').at(1), QByteArray("25.4"));
    // The log and its debug lines go on as before.
    QVERIFY(!f.log()->toPlainText().isEmpty());
}

void TestRecording::proposesATimedNameAndRemembersTheFolder()
{
    QTemporaryDir chosen;
    {
        Chooser chooser {chosen.filePath("first.csv"), {}};
        PanelFixture f(QString(), chooser.answering());
        f.click("recordButton");
        f.click("recordButton");
        QCOMPARE(chooser.offered.size(), 1);
        const QFileInfo offered(chooser.offered.first());
        QCOMPARE(offered.absolutePath(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        QVERIFY2(QRegularExpression(QStringLiteral("^dvs-\\d{8}-\\d{6}\\.csv$")).match(offered.fileName()).hasMatch(),
            qPrintable(offered.fileName()));
    }
    // Another run of the panel: the folder of the last file.
    Chooser chooser {QString(), {}};
    PanelFixture f(QString(), chooser.answering());
    f.click("recordButton");
    QCOMPARE(chooser.offered.size(), 1);
    QCOMPARE(QFileInfo(chooser.offered.first()).absolutePath(), QFileInfo(chosen.path()).absoluteFilePath());
}

void TestRecording::cancelLeavesEverythingAsItWas()
{
    Chooser chooser {QString(), {}};
    PanelFixture f(QString(), chooser.answering());
    f.click("recordButton");
    QCOMPARE(chooser.offered.size(), 1);
    QVERIFY(!f.button("recordButton")->isChecked());
    QCOMPARE(f.button("recordButton")->text(), QStringLiteral("开始记录"));
    QVERIFY(!QSettings().contains(QStringLiteral("recorder/lastFolder")));
    QVERIFY(!QFileInfo::exists(chooser.offered.first()));
    QVERIFY(!f.window->findChild<QMessageBox *>());
}

// A folder that exists but where the file cannot be made (here the name is
// taken by a folder; a read-only folder for a user) is not proposed again:
// the folder of the last recording that started is.
void TestRecording::folderWhereRecordingCouldNotStartIsNotRemembered()
{
    QTemporaryDir started, refused;
    QVERIFY(QDir(refused.path()).mkdir(QStringLiteral("taken.csv")));
    Chooser chooser {started.filePath("run.csv"), {}};
    PanelFixture f(QString(), chooser.answering());
    f.click("recordButton");
    QVERIFY(f.button("recordButton")->isChecked());
    f.click("recordButton");
    chooser.answer = refused.filePath("taken.csv");
    f.click("recordButton");
    QVERIFY(!f.button("recordButton")->isChecked());
    QTRY_VERIFY(warningBox(f));
    warningBox(f)->close();
    chooser.answer.clear();
    f.click("recordButton");
    QCOMPARE(chooser.offered.size(), 3);
    QCOMPARE(QFileInfo(chooser.offered.last()).absolutePath(), QFileInfo(started.path()).absoluteFilePath());
}

void TestRecording::unwritableFileReleasesTheButtonAndWarns()
{
    Chooser chooser {m_dir.filePath("no-such-folder/run.csv"), {}};
    PanelFixture f(QString(), chooser.answering());
    f.click("recordButton");
    QVERIFY(!f.button("recordButton")->isChecked());
    QCOMPARE(f.button("recordButton")->text(), QStringLiteral("开始记录"));
    QTRY_VERIFY(warningBox(f));
    const QString text = dvs::plainMessage(warningBox(f)->text());
    QCOMPARE(warningBox(f)->icon(), QMessageBox::Warning);
    QVERIFY2(text.contains(QDir::toNativeSeparators(chooser.answer)), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("No such file"), Qt::CaseInsensitive), qPrintable(text));
}

void TestRecording::writeFailingMidwayStopsWithRowsIntact()
{
    Chooser chooser {m_dir.filePath("midway.csv"), {}};
    PanelFixture f(QString(), chooser.answering());
    QVERIFY(f.openPort());
    f.click("recordButton");
    for (quint16 t = 250; t < 253; ++t)
        f.module.write(statusFrame(t));
    QTRY_COMPARE_WITH_TIMEOUT(fileLines(chooser.answer).size(), 4, 10000);
    const QList<QByteArray> before = fileLines(chooser.answer);

    {
        // The file may grow by one more byte only, as on a full medium.
        FileSizeLimit limit(rlim_t(QFileInfo(chooser.answer).size() + 1));
        f.module.write(statusFrame(300));
        QTRY_VERIFY_WITH_TIMEOUT(!f.button("recordButton")->isChecked(), 10000);
    }

    QCOMPARE(f.button("recordButton")->text(), QStringLiteral("开始记录"));
    QTRY_VERIFY(warningBox(f));
    const QString text = dvs::plainMessage(warningBox(f)->text());
    QCOMPARE(warningBox(f)->icon(), QMessageBox::Warning);
    QVERIFY2(text.contains(chooser.answer) && text.contains(QStringLiteral("too large"), Qt::CaseInsensitive),
        qPrintable(text));
    QCOMPARE(fileLines(chooser.answer), before);
}

void TestRecording::lostDeviceDoesNotStopTheRecording()
{
    PtyModule first, second;
    Chooser chooser {m_dir.filePath("lost.csv"), {}};
    PtyPanelFixture f(first.devicePath() + QDir::listSeparator() + second.devicePath(), chooser.answering());
    f.comboBox()->setCurrentIndex(f.comboBox()->count() - 2);
    f.click("pushButton");
    QVERIFY(f.button("pushButton")->isChecked());
    f.click("recordButton");
    first.write(statusFrame(251));
    QTRY_COMPARE(f.label("label_240")->text(), QStringLiteral("25.1 ℃"));
    first.closeMaster();
    QTRY_VERIFY_WITH_TIMEOUT(!f.button("pushButton")->isChecked(), 5000);
    QVERIFY(f.button("recordButton")->isChecked());

    // The device back (here: on another port): rows resume.
    QVERIFY(f.openPort());
    second.write(statusFrame(252));
    QTRY_COMPARE(f.label("label_240")->text(), QStringLiteral("25.2 ℃"));
    f.click("recordButton");
    const QList<QByteArray> lines = fileLines(chooser.answer);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(2).split(',').at(1), QByteArray("25.2"));
}

void TestRecording::closingTheWindowFinishesTheFile()
{
    Chooser chooser {m_dir.filePath("closed.csv"), {}};
    PanelFixture f(QString(), chooser.answering());
    QVERIFY(f.openPort());
    f.click("recordButton");
    for (quint16 t = 250; t < 260; ++t)
        f.module.write(statusFrame(t));
    QTRY_COMPARE(f.label("label_240")->text(), QStringLiteral("25.9 ℃"));
    f.window->close();
    f.window.reset();
    const QList<QByteArray> lines = fileLines(chooser.answer);
    QCOMPARE(lines.size(), 11);
    QCOMPARE(lines.last().split(',').at(1), QByteArray("25.9"));
    QVERIFY(lines.last().endsWith('\r'));
}

// The rows still buffered when the window closes cannot be written: the
// window's parts are being destroyed, so the failure is logged, not shown,
// and the rows written before stay whole.
void TestRecording::closingTheWindowWhenTheLastWriteFails()
{
    Chooser chooser {m_dir.filePath("closed-full.csv"), {}};
    PanelFixture f(QString(), chooser.answering());
    QVERIFY(f.openPort());
    f.click("recordButton");
    f.module.write(statusFrame(250));
    QTRY_COMPARE_WITH_TIMEOUT(fileLines(chooser.answer).size(), 2, 10000);
    const QList<QByteArray> before = fileLines(chooser.answer);

    FileSizeLimit limit(rlim_t(QFileInfo(chooser.answer).size() + 1));
    // Handed to the stream's consumers directly: buffered, with no turn of
    // the event loop (and so no flush) before the window goes.
    dvs::StatusSample sample;
    sample.values.fill(30.0);
    sample.received = QDateTime::currentDateTime();
    emit f.session.readings()->statusReceived(sample);
    QTest::ignoreMessage(QtWarningMsg,
        QRegularExpression(QStringLiteral("recording to .*closed-full\\.csv ended with an error: .*too large")));
    f.window.reset();
    QCOMPARE(fileLines(chooser.answer), before);
}

QTEST_MAIN(TestRecording)
#include "tst_recording.moc"
