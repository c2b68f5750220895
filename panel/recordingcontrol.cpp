/*
 * Ties the record button to the CSV recorder and, once set, to a capture writer fed by the link's
 * sent and received bytes. A press on asks for a path through the chooser, starts the recorder,
 * then the capture beside it when raw data is ticked. A press off, or a recorder failure, stops
 * both and releases the button. Failures open a warning naming the file. setCapture must come
 * before a recording for raw data to be written; the last folder and the raw choice are kept in
 * QSettings.
 */
#include "panel/recordingcontrol.h"

#include <QAction>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>

#include "device/cmdserver.h"
#include "record/capturewriter.h"
#include "record/csvrecorder.h"
#include "uikit/messagetext.h"

namespace dvs {

namespace {

const char kLastFolderKey[] = "recorder/lastFolder";
const char kRawCaptureKey[] = "recorder/rawCapture";

QString askWithSaveDialog(QWidget *parent, const QString &proposedPath)
{
    return QFileDialog::getSaveFileName(
        parent, RecordingControl::tr("记录到文件"), proposedPath, RecordingControl::tr("CSV 文件 (*.csv)"));
}

} // namespace

RecordingControl::RecordingControl(
    QPushButton *button, CsvRecorder *recorder, const ReadingStream *stream, PathChooser choosePath, QWidget *window)
    : QObject(window)
    , m_button(button)
    , m_recorder(recorder)
    , m_stream(stream)
    , m_window(window)
    , m_choosePath(choosePath ? std::move(choosePath) : PathChooser(askWithSaveDialog))
{
    connect(m_recorder, &CsvRecorder::failed, this, &RecordingControl::sltFailed);
}

void RecordingControl::setCapture(CaptureWriter *capture, const CmdServer *link)
{
    m_capture = capture;
    m_link = link;
    // The connections and the menu action are made only on the first call that brings a writer;
    // later calls only replace the two pointers.
    if (!m_capture || m_rawAction)
        return;
    connect(m_capture, &CaptureWriter::failed, this, &RecordingControl::sltCaptureFailed);
    if (m_link) {
        connect(m_link, &CmdServer::sig_bytesSent, m_capture, &CaptureWriter::sltSent);
        connect(m_link, &CmdServer::sig_bytesReceived, m_capture, &CaptureWriter::sltReceived);
    }
    m_rawAction = new QAction(tr("记录原始数据"), m_button);
    m_rawAction->setCheckable(true);
    // The toggle starts from the stored choice, off when none was stored, and each toggle writes
    // the choice back.
    m_rawAction->setChecked(QSettings().value(QLatin1String(kRawCaptureKey), false).toBool());
    connect(
        m_rawAction, &QAction::toggled, this, [](bool on) { QSettings().setValue(QLatin1String(kRawCaptureKey), on); });
    m_button->addAction(m_rawAction);
    // A right click on the button shows its actions as a context menu, which holds this toggle.
    m_button->setContextMenuPolicy(Qt::ActionsContextMenu);
}

void RecordingControl::setRawCapture(bool on)
{
    if (m_rawAction)
        m_rawAction->setChecked(on);
}

bool RecordingControl::rawCapture() const { return m_rawAction && m_rawAction->isChecked(); }

QString RecordingControl::capturePath(const QString &csvPath)
{
    const QFileInfo csv(csvPath);
    // Only a ".csv" suffix, in any case, is replaced: "run.CSV" gives "run.cap", "a.b.csv" gives
    // "a.b.cap", while "run.txt" gives "run.txt.cap".
    const QString base =
        csv.suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0 ? csv.completeBaseName() : csv.fileName();
    return csv.dir().filePath(base + QLatin1String(".cap"));
}

// The window is being destroyed and its button may be gone already: the
// file is finished here, and a failure of its last write goes to the log.
RecordingControl::~RecordingControl()
{
    // Dropped first so that the stops below cannot reach sltFailed or sltCaptureFailed, which
    // would touch the button and open a box over a closing window.
    disconnect(m_recorder, nullptr, this, nullptr);
    if (m_capture) {
        disconnect(m_capture, nullptr, this, nullptr);
        m_capture->stop();
    }
    if (!m_recorder->isRecording())
        return;
    m_recorder->stop();
    if (!m_recorder->errorString().isEmpty())
        qWarning().noquote() << QStringLiteral("recording to %1 ended with an error: %2")
                                    .arg(QDir::toNativeSeparators(m_recorder->path()), m_recorder->errorString());
}

QString RecordingControl::lastFolder()
{
    const QString folder = QSettings().value(QLatin1String(kLastFolderKey)).toString();
    // A stored folder that no longer exists falls back to the documents folder.
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString RecordingControl::proposedPath(const QDateTime &now)
{
    // The name has whole seconds only, so two presses within the same second propose the same
    // file.
    const QString name = QStringLiteral("dvs-%1.csv").arg(now.toString(QStringLiteral("yyyyMMdd-HHmmss")));
    return QDir(lastFolder()).filePath(name);
}

void RecordingControl::setRecording(bool on)
{
    if (!on) {
        m_recorder->stop();
        if (m_capture)
            m_capture->stop();
        showRecording(false);
        return;
    }
    const QString path = m_choosePath(m_window, proposedPath(QDateTime::currentDateTime()));
    if (path.isEmpty()) { // cancelled: as before the press
        showRecording(false);
        return;
    }
    // The button is released before the warning, so the box never shows over a pressed button.
    if (!m_recorder->start(path, m_stream)) {
        showRecording(false);
        warn(tr("无法创建记录文件"), m_recorder->errorString());
        return;
    }
    // A capture that cannot start leaves the CSV recording running; with no link the capture is
    // skipped even when ticked.
    if (rawCapture() && m_link && !m_capture->start(capturePath(path), m_link->currentPortName()))
        warn(tr("无法创建原始数据文件，只记录读数"), m_capture->errorString(), m_capture->path());
    // Only a folder in which a recording started is proposed again.
    QSettings().setValue(QLatin1String(kLastFolderKey), QFileInfo(path).absolutePath());
    showRecording(true);
}

void RecordingControl::showRecording(bool on)
{
    // The check state is set as well as the text, so a cancelled or refused start leaves the
    // button unpressed.
    m_button->setChecked(on);
    // In the form's context, where the button's first text comes from.
    m_button->setText(
        on ? QCoreApplication::translate("Widget", "停止记录") : QCoreApplication::translate("Widget", "开始记录"));
}

void RecordingControl::sltFailed(const QString &reason)
{
    // The capture stops with the recorder, so no raw data is written past the end of the CSV file.
    if (m_capture)
        m_capture->stop();
    showRecording(false);
    warn(tr("写入记录文件失败，记录已停止"), reason);
}

void RecordingControl::sltCaptureFailed(const QString &reason)
{
    // Only the capture has stopped; the recorder and the button stay as they are.
    warn(tr("写入原始数据文件失败，原始数据记录已停止，读数照常记录"), reason, m_capture->path());
}

// Not modal to the application: the window keeps showing the readings while
// the box waits for the operator.
void RecordingControl::warn(const QString &what, const QString &reason, const QString &file)
{
    // With no file given, the recording's CSV path is named.
    const QString path = file.isEmpty() ? m_recorder->path() : file;
    const QString text = QStringLiteral("%1\n%2\n%3").arg(what, QDir::toNativeSeparators(path), reason);
    auto *box = new QMessageBox(QMessageBox::Warning, tr("警告"), QString(), QMessageBox::Ok, m_window);
    setMessage(box, text);
    // The box deletes itself when closed, and open() returns at once, before the operator answers.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace dvs

#include "moc_recordingcontrol.cpp"
