// The window's record button and the recorder behind it: a press asks where
// to save and starts, the next one stops; a write error releases the button
// and tells the operator why and where. Given a capture writer, the button's
// context menu holds the choice "记录原始数据" (remembered): a recording then
// also writes the link's raw traffic, both ways with its times, to a capture
// beside the CSV file (the same name, ".cap").
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include "panel/panelparts.h"

class QAction;
class QPushButton;
class QWidget;

namespace dvs {

class RecordingControl : public QObject
{
    Q_OBJECT

public:
    // choosePath asks the operator for the file (a save dialog when empty).
    RecordingControl(QPushButton *button, CsvRecorder *recorder, const ReadingStream *stream, PathChooser choosePath,
        QWidget *window);
    ~RecordingControl() override;

    // The writer and the link whose traffic it writes; without them no raw data.
    void setCapture(CaptureWriter *capture, const CmdServer *link);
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
    CsvRecorder *m_recorder;
    const ReadingStream *m_stream;
    QWidget *m_window;
    PathChooser m_choosePath;
    CaptureWriter *m_capture = nullptr;
    const CmdServer *m_link = nullptr;
    QAction *m_rawAction = nullptr;
};

} // namespace dvs
