#include "panel/recordingcontrol.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>

#include "uikit/messagetext.h"

#include "record/csvrecorder.h"

namespace dvs {

namespace {

const char kLastFolderKey[] = "recorder/lastFolder";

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

// The window is being destroyed and its button may be gone already: the
// file is finished here, and a failure of its last write goes to the log.
RecordingControl::~RecordingControl()
{
    disconnect(m_recorder, nullptr, this, nullptr);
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
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString RecordingControl::proposedPath(const QDateTime &now)
{
    const QString name = QStringLiteral("dvs-%1.csv").arg(now.toString(QStringLiteral("yyyyMMdd-HHmmss")));
    return QDir(lastFolder()).filePath(name);
}

void RecordingControl::setRecording(bool on)
{
    if (!on) {
        m_recorder->stop();
        showRecording(false);
        return;
    }
    const QString path = m_choosePath(m_window, proposedPath(QDateTime::currentDateTime()));
    if (path.isEmpty()) { // cancelled: as before the press
        showRecording(false);
        return;
    }
    if (!m_recorder->start(path, m_stream)) {
        showRecording(false);
        warn(tr("无法创建记录文件"), m_recorder->errorString());
        return;
    }
    // Only a folder in which a recording started is proposed again.
    QSettings().setValue(QLatin1String(kLastFolderKey), QFileInfo(path).absolutePath());
    showRecording(true);
}

void RecordingControl::showRecording(bool on)
{
    m_button->setChecked(on);
    // In the form's context, where the button's first text comes from.
    m_button->setText(
        on ? QCoreApplication::translate("Widget", "停止记录") : QCoreApplication::translate("Widget", "开始记录"));
}

void RecordingControl::sltFailed(const QString &reason)
{
    showRecording(false);
    warn(tr("写入记录文件失败，记录已停止"), reason);
}

// Not modal to the application: the window keeps showing the readings while
// the box waits for the operator.
void RecordingControl::warn(const QString &what, const QString &reason)
{
    const QString text = QStringLiteral("%1\n%2\n%3").arg(what, QDir::toNativeSeparators(m_recorder->path()), reason);
    auto *box = new QMessageBox(QMessageBox::Warning, tr("警告"), QString(), QMessageBox::Ok, m_window);
    setMessage(box, text);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace dvs
