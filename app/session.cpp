#include "app/session.h"

#include "chart/trendhistory.h"
#include "device/cmdserver.h"
#include "device/readingstream.h"
#include "record/capturewriter.h"
#include "record/csvrecorder.h"

namespace dvs {

Session::Session(QObject *parent)
    : QObject(parent)
    , m_link(new CmdServer(this))
    , m_history(new TrendHistory(this))
    , m_recorder(new CsvRecorder(this))
    , m_capture(new CaptureWriter(this))
{
    // The history is collected from the start, whether the chart is open or not.
    connect(readings(), &ReadingStream::statusReceived, m_history, &TrendHistory::appendSample);
}

// The recorder and the capture finish their files before the link goes.
Session::~Session()
{
    delete m_capture;
    delete m_recorder;
}

ReadingStream *Session::readings() const { return m_link->readings(); }

PanelParts Session::panelParts() const
{
    PanelParts parts;
    parts.link = m_link;
    parts.readings = readings();
    parts.history = m_history;
    parts.recorder = m_recorder;
    parts.capture = m_capture;
    return parts;
}

} // namespace dvs
