// The window's record button and the recorder behind it: a press asks where
// to save and starts, the next one stops; a write error releases the button
// and tells the operator why and where.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include "panel/panelparts.h"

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

    // What a press of the button does: on asks for a path and starts, off stops.
    void setRecording(bool on);

    // dvs-YYYYMMDD-HHMMSS.csv in the folder chosen last time, else in the
    // user's documents folder.
    static QString proposedPath(const QDateTime &now);
    static QString lastFolder();

private:
    void showRecording(bool on);
    void warn(const QString &what, const QString &reason);
    void sltFailed(const QString &reason);

    QPushButton *m_button;
    CsvRecorder *m_recorder;
    const ReadingStream *m_stream;
    QWidget *m_window;
    PathChooser m_choosePath;
};

} // namespace dvs
