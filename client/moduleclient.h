// A session with one module on any transport, for every front-end (the
// panel, dvs-ctl, the bridge): the port opened and, after a loss, opened
// again; a status query every interval, or listening to the frames the
// module sends; each query's time-out and retries; silence and loss told
// with a reason; commands carried out one at a time, a set-point written and
// read back. What differs between the front-ends is their ClientPolicy, not
// their code.
#pragma once

#include "client/failure.h"
#include "device/protocol.h"
#include "device/readingstream.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>

class CmdServer;

namespace dvs {

class PortProbe;

struct ClientPolicy {
    // How long a query waits for its answer before it is sent again. 0: no
    // query waits; a command is done once written and the answers come as
    // the frames of the readings stream, as the panel's buttons expect.
    int timeoutMs = 0;
    int retries = 0;
    // After the device went away: stay closed; look for the same device and
    // open it when it is there (without blocking); or try to open it (also
    // after a failed first opening).
    enum class Reopen { Never, WhenPresent, Retry };
    Reopen reopen = Reopen::Never;
    int reopenIntervalMs = 500;
    // The set-points read after every opening.
    bool setPointsOnOpen = false;
};

// What a command came to. A query carries what the module answered, a set
// with read-back the set-points it read back (even when they differ).
struct CommandResult {
    Failure failure;
    QString note; // what "done" means where the module cannot tell
    bool hasStatus = false;
    StatusSample status;
    bool hasSetPoints = false;
    ParameterSample setPoints;

    bool done() const { return !failure.failed(); }
    static CommandResult failedWith(const Failure &why)
    {
        CommandResult r;
        r.failure = why;
        return r;
    }
};

class ModuleClient : public QObject
{
    Q_OBJECT

public:
    using Done = std::function<void(const CommandResult &)>;

    explicit ModuleClient(const ClientPolicy &policy = {}, QObject *parent = nullptr);

    const ClientPolicy &policy() const { return m_policy; }
    CmdServer *link() const { return m_link; }
    ReadingStream *readings() const;

    // Applies at the next open(); the name chooses the transport.
    void setPortName(const QString &name);
    QString portName() const;
    // Opens the port now: opened(), or the failure (with Reopen::Retry the
    // port is tried again every interval until it opens).
    Failure open();
    // The operator's close: no reopening and no polling until asked again;
    // commands that wait fail.
    void close();
    bool isOpen() const;
    // Waiting for a lost device to come back (Reopen::WhenPresent).
    bool isReopening() const { return m_reopenTimer.isActive(); }
    QString reopeningPort() const { return m_lostPort; }
    // The operator takes over from the wait: polling is not resumed either.
    void stopReopening();

    // A status query every interval, the first at once or one interval on.
    // Asked while the port is closed, it starts at the next opening; after a
    // loss it goes on when the device is opened again. A poll that outlasts
    // the interval takes the ticks that fall meanwhile.
    void startPolling(int intervalMs, bool firstNow);
    void stopPolling();
    bool isPolling() const { return m_pollTimer.isActive(); }
    int pollsStarted() const { return m_polls; }
    // The module answers: its last query was answered, or (while no polling
    // is asked for) it sent a status frame.
    bool isAnswering() const { return m_answering; }

    // The commands, carried out one at a time in order, except that a set or
    // a pump goes ahead of the queries still waiting. One that has not begun
    // by its deadline ends as Failure::Expired without reaching the module.
    void requestStatus(Done done = {}, QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    void requestParameters(Done done = {}, QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    // The status, then the set-points.
    void query(Done done, QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    void setCurrent(Device device, quint16 milliamps, bool readBack, Done done = {},
        QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    void switchPump(
        Device device, bool on, Done done = {}, QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));

signals:
    void opened();
    void openFailed(const dvs::Failure &failure); // each failed opening of Reopen::Retry
    // The device went away under the open port; the port is closed. The
    // failure's reason is "the device went away"; `transportReason` the
    // transport's own words.
    void lost(const dvs::Failure &failure, const QString &transportReason);
    void reopened(); // after opened(), once the lost device is open again
    void closed();   // the operator's close
    void pollingChanged(bool polling);
    void pollFailed(const dvs::Failure &failure);
    void statusAnswered(const dvs::StatusSample &sample); // a query's answer, polled or asked
    void parametersAnswered(const dvs::ParameterSample &sample);
    void answering();                         // the module answers (again)
    void silent(const dvs::Failure &failure); // it stopped answering, its port is gone or would not open

private:
    enum class Kind { Poll, Status, Parameters, Query, Set, Pump };
    enum class Query { None, Status, Parameters };
    struct Job {
        Kind kind = Kind::Poll;
        Device device = Device::Laser;
        quint16 milliamps = 0;
        bool on = false;
        bool readBack = false;
        Done done;
        QDeadlineTimer deadline {QDeadlineTimer::Forever};
        bool isCommand() const { return kind == Kind::Set || kind == Kind::Pump; }
    };

    void enqueue(Job job);
    // A status, parameter or combined query with what to call when it ends.
    void enqueueQuery(Kind kind, Done done, QDeadlineTimer deadline);
    void runNext();
    void begin(); // the current job, which may end at once
    void finish(const CommandResult &result);
    void failAll(const Failure &failure);
    void startQuery(Query query);
    void attempt();
    void onTimeout();
    void onFrame(const QByteArray &frame);
    void onStatus(const StatusSample &sample);
    void onParameters(const ParameterSample &sample);
    void onQueryFailed(const Failure &failure);
    void onPortLost(const QString &reason);
    void onOpened();
    void tryReopen();
    void pollTick();
    void setAnswering(bool yes, const Failure &why = {});
    bool waits() const { return m_policy.timeoutMs > 0; }

    ClientPolicy m_policy;
    CmdServer *m_link;
    PortProbe *m_probe;
    QTimer m_queryTimer;
    QTimer m_pollTimer;
    QTimer m_reopenTimer;
    std::deque<Job> m_jobs;
    Job m_current;
    bool m_busy = false;
    bool m_running = false; // inside runNext()
    CommandResult m_result; // the current job's, as it is gathered
    Query m_pending = Query::None;
    int m_attempts = 0;
    QString m_misfit; // the last frame that came instead of the answer
    int m_pollIntervalMs = 0;
    bool m_pollFirstNow = false;
    bool m_pollWanted = false;
    int m_polls = 0;
    QString m_lostPort;
    bool m_answering = false;
    bool m_silentReported = false;
};

} // namespace dvs
