// The panel's composition root: the parts of one session, built once, wired
// to each other here and handed to whoever shows or drives them (the window,
// the benchmarks, the tests). Nothing else creates them or looks them up.
#pragma once

#include <QObject>

#include "panel/panelparts.h"

#include <QString>

namespace dvs {

class Session : public QObject
{
    Q_OBJECT

public:
    // How often a flooding line is read at most (dvs::ReadPacer).
    static constexpr int kLineReadIntervalMs = 20;

    explicit Session(QObject *parent = nullptr);
    ~Session() override;

    ModuleClient *client() const { return m_client; }
    CmdServer *link() const;
    ReadingStream *readings() const;
    TrendHistory *history() const { return m_history; }
    CsvRecorder *recorder() const { return m_recorder; }
    AlarmEngine *alarms() const { return m_alarms; }
    AlarmJournal *journal() const { return m_journal; }
    AlarmSpans *alarmSpans() const { return m_alarmSpans; }

    // Reads the limits from `path` (a file named with --limits, which must
    // exist), or from the shared limits file when `path` is empty (missing:
    // nothing limited). A refused file leaves the limits as they were; false,
    // and limitsProblem() says why, naming the field.
    bool loadLimits(const QString &path);
    QString limitsPath() const { return m_limitsPath; }
    QString limitsProblem() const { return m_limitsProblem; }
    CaptureWriter *capture() const { return m_capture; }
    PresetRunner *presets() const { return m_presets; }

    // What the window is handed; the session must outlive the window.
    PanelParts panelParts() const;

private:
    // The session with the module, with the panel's policy: nothing waits
    // for an answer, a lost device is looked for and opened again.
    ModuleClient *m_client;
    TrendHistory *m_history;
    CsvRecorder *m_recorder;
    // The alarms judge the readings from the start too, and hear from the
    // client when the module is expected to talk (polling) and when its port
    // is lost; every transition goes to the journal and, for the chart, to
    // the spans.
    AlarmEngine *m_alarms;
    AlarmJournal *m_journal;
    AlarmSpans *m_alarmSpans;
    QString m_limitsPath;
    QString m_limitsProblem;
    CaptureWriter *m_capture;
    // Brings the module to a preset through the same client, the alarm
    // rule judged by the same engine.
    PresetRunner *m_presets;
};

} // namespace dvs
