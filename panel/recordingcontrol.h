// The window's record button and the recorder behind it: a press asks where
// to save and starts, the next one stops; a write error releases the button
// and tells the operator why and where. The button's context menu holds the
// choice "记录原始数据" (remembered): a recording then also writes the link's
// raw traffic, both ways with its times, to a capture beside the CSV file
// (the same name, ".cap").
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>

#include "record/capturewriter.h"
#include "record/csvrecorder.h"

class CmdServer;
class QAction;
class QPushButton;
class QWidget;

namespace panel {

class RecordingControl : public QObject
{
    Q_OBJECT

public:
    // Asks the operator for the file to write, proposing a path; empty when
    // the operator cancels. A save dialog unless replaced (tests do).
    using PathChooser = std::function<QString(QWidget *parent, const QString &proposedPath)>;

    RecordingControl(QPushButton *button, const dvs::ReadingStream *stream, QWidget *window);
    ~RecordingControl() override;

    void setPathChooser(PathChooser chooser) { m_choosePath = std::move(chooser); }
    dvs::CsvRecorder *recorder() { return &m_recorder; }
    dvs::CaptureWriter *capture() { return &m_capture; }
    // The link whose traffic a recording with raw data captures.
    void setCaptureSource(const CmdServer *link) { m_link = link; }
    void setRawCapture(bool on);
    bool rawCapture() const;
    // The capture that goes with a recording's CSV file.
    static QString capturePath(const QString &csvPath);

    // What a press of the button does: on asks for a path and starts, off stops.
    void setRecording(bool on);

    // dvs-YYYYMMDD-HHMMSS.csv in the folder chosen last time, else in the
    // user's documents folder.
    static QString proposedPath(const QDateTime &now);
    static QString lastFolder();

private:
    void showRecording(bool on);
    void warn(const QString &what, const QString &reason, const QString &file = QString());
    void sltFailed(const QString &reason);
    void sltCaptureFailed(const QString &reason);

    QPushButton *m_button;
    const dvs::ReadingStream *m_stream;
    QWidget *m_window;
    PathChooser m_choosePath;
    dvs::CsvRecorder m_recorder;
    dvs::CaptureWriter m_capture;
    const CmdServer *m_link = nullptr;
    QAction *m_rawAction;
};

} // namespace panel
