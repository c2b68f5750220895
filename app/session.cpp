#include "app/session.h"

#include "alarms/alarmengine.h"
#include "alarms/alarmjournal.h"
#include "alarms/alarmspans.h"
#include "alarms/limitsfile.h"

#include "chart/trendhistory.h"
#include "client/moduleclient.h"
#include "device/cmdserver.h"
#include "device/readingstream.h"
#include "presets/presetrunner.h"
#include "record/capturewriter.h"
#include "record/csvrecorder.h"

namespace dvs {

namespace {

ClientPolicy panelPolicy()
{
    ClientPolicy p;
    p.reopen = ClientPolicy::Reopen::WhenPresent;
    p.reopenIntervalMs = 500; // well inside the 2 s in which a replugged device should be back in use
    return p;
}

} // namespace

Session::Session(QObject *parent)
    : QObject(parent)
    , m_client(new ModuleClient(panelPolicy(), this))
    , m_history(new TrendHistory(this))
    , m_recorder(new CsvRecorder(this))
    , m_alarms(new AlarmEngine(this))
    , m_journal(new AlarmJournal(AlarmJournal::defaultFolder(), this))
    , m_alarmSpans(new AlarmSpans(this))
    , m_limitsPath(defaultLimitsPath())
    , m_capture(new CaptureWriter(this))
    , m_presets(new PresetRunner(m_client, m_alarms, this))
{
    // Under a flood the line is read in passes at most 20 ms apart instead
    // of a wake-up per frame (4.6 ms at the line's rate): a frame still shows
    // within 20 ms, and the operator's keys and clicks are not paced at all.
    link()->setReadInterval(kLineReadIntervalMs);
    // The history is collected from the start, whether the chart is open or not.
    connect(readings(), &ReadingStream::statusReceived, m_history, &TrendHistory::appendSample);
    m_alarms->watch(readings());
    // No data: silence while the auto refresh polls, or a lost port until a port opens again.
    connect(m_client, &ModuleClient::pollingChanged, m_alarms, &AlarmEngine::setWatching);
    connect(m_client, &ModuleClient::lost, m_alarms, [this] { m_alarms->setPortLost(true); });
    connect(m_client, &ModuleClient::opened, m_alarms, [this] { m_alarms->setPortLost(false); });
    m_journal->watch(m_alarms);
    m_alarmSpans->watch(m_alarms);
}

bool Session::loadLimits(const QString &path)
{
    const bool named = !path.isEmpty();
    m_limitsPath = named ? path : defaultLimitsPath();
    m_limitsProblem.clear();
    AlarmLimits limits {};
    if (!readLimitsFile(m_limitsPath, named, &limits, &m_limitsProblem))
        return false;
    // Nothing limited before or after: no change worth a line in the journal.
    if (hasAnyLimit(limits) || hasAnyLimit(m_alarms->limits()))
        m_alarms->setLimits(limits);
    return true;
}

// The recorder and the capture finish their files before the link goes.
Session::~Session()
{
    delete m_presets; // a run in progress ends before the client it drives
    delete m_capture;
    delete m_recorder;
}

CmdServer *Session::link() const { return m_client->link(); }

ReadingStream *Session::readings() const { return m_client->readings(); }

PanelParts Session::panelParts() const
{
    PanelParts parts;
    parts.client = m_client;
    parts.link = link();
    parts.readings = readings();
    parts.history = m_history;
    parts.recorder = m_recorder;
    parts.alarms = m_alarms;
    parts.alarmSpans = m_alarmSpans;
    parts.journal = m_journal;
    parts.limitsPath = m_limitsPath;
    parts.limitsProblem = m_limitsProblem;
    parts.capture = m_capture;
    parts.presets = m_presets;
    return parts;
}

} // namespace dvs

#include "moc_session.cpp"
