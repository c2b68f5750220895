// What the window is handed by the program that builds it: the parts of the
// session it shows and drives. The window owns none of them; they outlive it.
#pragma once

#include <QString>

#include <functional>

class CmdServer;
class QWidget;

namespace dvs {

class AlarmEngine;
class AlarmJournal;
class AlarmSpans;
class ModuleClient;
class PortScan;
class PresetRunner;
class CaptureWriter;
class CsvRecorder;
class ReadingStream;
class TrendHistory;

// Asks the operator for the file to record to, proposing a path; empty when
// the operator cancels.
using PathChooser = std::function<QString(QWidget *parent, const QString &proposedPath)>;

struct PanelParts {
    ModuleClient *client = nullptr;    // the session with the module: opening, reopening, polling
    CmdServer *link = nullptr;         // the client's link, whose raw traffic a capture takes
    ReadingStream *readings = nullptr; // what the window shows: decoded readings and raw frames
    TrendHistory *history = nullptr;   // drawn by the trend chart
    CsvRecorder *recorder = nullptr;   // started and stopped by the record button
    CaptureWriter *capture = nullptr;  // the link's raw traffic, beside a recording when asked for
    PathChooser choosePath;            // a save dialog when empty
    AlarmEngine *alarms = nullptr;     // judges the readings; none: no alarm button
    AlarmSpans *alarmSpans = nullptr;  // shaded on the chart
    AlarmJournal *journal = nullptr;   // its failures are told
    QString limitsPath;                // where the limits editor saves
    QString limitsProblem;             // why the limits file was refused at start, to be told
    PresetRunner *presets = nullptr;   // applies the presets; none: no preset row
    PortScan *portScan = nullptr;      // the serial ports, listed early; none: the port list scans
};

} // namespace dvs
