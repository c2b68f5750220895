// The panel's composition root: the parts of one session, built once, wired
// to each other here and handed to whoever shows or drives them (the window,
// the benchmarks, the tests). Nothing else creates them or looks them up.
#pragma once

#include <QObject>

#include "panel/panelparts.h"

namespace dvs {

class Session : public QObject
{
    Q_OBJECT

public:
    explicit Session(QObject *parent = nullptr);
    ~Session() override;

    CmdServer *link() const { return m_link; }
    ReadingStream *readings() const;
    TrendHistory *history() const { return m_history; }
    CsvRecorder *recorder() const { return m_recorder; }
    CaptureWriter *capture() const { return m_capture; }

    // What the window is handed; the session must outlive the window.
    PanelParts panelParts() const;

private:
    CmdServer *m_link;
    TrendHistory *m_history;
    CsvRecorder *m_recorder;
    CaptureWriter *m_capture;
    // The alarm engine joins here: built beside the history, fed by the
    // readings stream, handed to the window in PanelParts.
};

} // namespace dvs
