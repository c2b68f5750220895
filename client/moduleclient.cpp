/*
 * Runs one session with the module on top of a CmdServer link. Polls, queries, sets and pump
 * switches queue as jobs; runNext moves them one at a time into m_current, begin either ends a job
 * at once or starts a query, and finish hands the result to the job's callback and schedules the
 * next job. With a positive timeoutMs, a query is timed by m_queryTimer and sent again up to
 * retries times, and its answer arrives through the ReadingStream signals while onFrame only
 * records frames that did not fit. With timeoutMs 0 nothing waits, and a job finishes once its
 * request is sent. A lost port fails every job, and the reopen timer opens the port again as the
 * policy says.
 */
#include "client/moduleclient.h"

#include "device/cmdserver.h"
#include "device/devicenames.h"
#include "device/portprobe.h"

namespace dvs {

namespace {

// Milliseconds as seconds with up to six significant digits: 1500 gives "1.5" and 2000 gives "2".
QString seconds(int ms) { return QString::number(ms / 1000.0, 'g', 6); }

Failure failure(Failure::Kind kind, const QString &reason) { return {kind, reason}; }

} // namespace

ModuleClient::ModuleClient(const ClientPolicy &policy, QObject *parent)
    : QObject(parent)
    , m_policy(policy)
    , m_link(new CmdServer(this))
    , m_probe(new PortProbe(this))
{
    // Registers Failure so that it can travel through queued signal connections.
    qRegisterMetaType<dvs::Failure>();
    m_queryTimer.setSingleShot(true);
    // A coarse timer may fire up to 5 % early; a query waits its full time
    // before it is sent again, and polls keep their interval.
    m_queryTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_queryTimer, &QTimer::timeout, this, &ModuleClient::onTimeout);
    m_pollTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_pollTimer, &QTimer::timeout, this, &ModuleClient::pollTick);
    m_reopenTimer.setInterval(m_policy.reopenIntervalMs);
    // Only Retry (in open) and WhenPresent (in onPortLost) start this timer. Under WhenPresent a
    // tick only asks the probe to look, and the opening follows from its present signal. Under
    // Retry each tick tries to open.
    connect(&m_reopenTimer, &QTimer::timeout, this, [this] {
        if (m_policy.reopen == ClientPolicy::Reopen::WhenPresent)
            m_probe->look(m_lostPort);
        else
            tryReopen();
    });
    // Answers that arrive after reopening has stopped, or that name another port, are ignored.
    connect(m_probe, &PortProbe::present, this, [this](const QString &name) {
        if (isReopening() && name == m_lostPort)
            tryReopen();
    });
    // The stream is fed before any later receiver of the frame: a frame that
    // answers has ended the query by the time onFrame sees it.
    connect(readings(), &ReadingStream::statusReceived, this, &ModuleClient::onStatus);
    connect(readings(), &ReadingStream::parametersReceived, this, &ModuleClient::onParameters);
    connect(m_link, &CmdServer::sig_sendResponse, this, &ModuleClient::onFrame);
    connect(m_link, &CmdServer::sig_portLost, this, &ModuleClient::onPortLost);
}

ReadingStream *ModuleClient::readings() const { return m_link->readings(); }

void ModuleClient::setPortName(const QString &name) { m_link->setPortName(name); }

QString ModuleClient::portName() const { return m_link->currentPortName(); }

bool ModuleClient::isOpen() const { return m_link->isPortOpen(); }

// On success, any reopen timer left from a failed Retry opening is stopped. On failure, only Retry
// reports through openFailed and silent and keeps trying from the timer; under the other policies
// the caller just gets the failure back.
Failure ModuleClient::open()
{
    if (m_link->openPort()) {
        m_reopenTimer.stop();
        onOpened();
        return {};
    }
    const Failure f = openFailure(m_link->openFailure());
    if (m_policy.reopen == ClientPolicy::Reopen::Retry) {
        m_lostPort = portName();
        emit openFailed(f);
        setAnswering(false, f);
        m_reopenTimer.start();
    }
    return f;
}

// Shared by open() and tryReopen(). Polling asked for while closed, or kept wanted across a loss,
// starts here. A set-point read wanted on opening is queued without a callback, so its answer
// reaches only the signals and the readings.
void ModuleClient::onOpened()
{
    emit opened();
    if (m_policy.setPointsOnOpen)
        requestParameters();
    if (m_pollWanted) {
        m_pollTimer.start(m_pollIntervalMs);
        emit pollingChanged(true);
        if (m_pollFirstNow)
            pollTick();
    }
}

void ModuleClient::tryReopen()
{
    m_link->setPortName(m_lostPort);
    if (!m_link->openPort()) {
        // Only Retry reports each failed try; WhenPresent stays quiet and waits for the probe's
        // next sighting.
        if (m_policy.reopen == ClientPolicy::Reopen::Retry) {
            const Failure f = openFailure(m_link->openFailure());
            emit openFailed(f);
            setAnswering(false, f);
        }
        return; // present but not usable yet (permissions being set): the next look tries again
    }
    m_reopenTimer.stop();
    // Stops any look still under way, and isReopening() turns false, so a late present signal
    // opens nothing.
    m_probe->cancel();
    onOpened();
    emit reopened();
}

// m_pollWanted ends up false both through stopReopening and through stopPolling, so no later
// opening resumes polls. Jobs running or queued then fail with NotOpen.
void ModuleClient::close()
{
    stopReopening();
    stopPolling();
    m_link->closePort();
    failAll(failure(Failure::NotOpen, QStringLiteral("the port was closed")));
    emit closed();
}

void ModuleClient::stopReopening()
{
    // Does nothing unless the reopen timer runs, so on an open port the wanted polling survives.
    if (!isReopening())
        return;
    m_reopenTimer.stop();
    m_probe->cancel();
    m_pollWanted = false;
}

// The settings are kept even while closed so that onOpened can start the timer later; the count of
// started polls restarts from zero.
void ModuleClient::startPolling(int intervalMs, bool firstNow)
{
    m_pollIntervalMs = intervalMs;
    m_pollFirstNow = firstNow;
    m_pollWanted = true;
    m_polls = 0;
    if (!isOpen())
        return;
    m_pollTimer.start(intervalMs);
    emit pollingChanged(true);
    if (firstNow)
        pollTick();
}

void ModuleClient::stopPolling()
{
    m_pollWanted = false;
    // pollingChanged(false) goes out only if the timer was running, so a stop while closed emits
    // nothing.
    if (!m_pollTimer.isActive())
        return;
    m_pollTimer.stop();
    emit pollingChanged(false);
}

void ModuleClient::pollTick()
{
    // At most one poll runs or waits at a time. A tick while one is current or queued is dropped,
    // so a slow poll absorbs the ticks that fall meanwhile instead of piling them up.
    if (m_busy && m_current.kind == Kind::Poll)
        return;
    for (const Job &j : m_jobs) {
        if (j.kind == Kind::Poll)
            return;
    }
    Job job;
    job.kind = Kind::Poll;
    enqueue(std::move(job));
}

void ModuleClient::enqueueQuery(Kind kind, Done done, QDeadlineTimer deadline)
{
    Job job;
    job.kind = kind;
    job.done = std::move(done);
    job.deadline = deadline;
    enqueue(std::move(job));
}

void ModuleClient::requestStatus(Done done, QDeadlineTimer deadline)
{
    enqueueQuery(Kind::Status, std::move(done), deadline);
}

void ModuleClient::requestParameters(Done done, QDeadlineTimer deadline)
{
    enqueueQuery(Kind::Parameters, std::move(done), deadline);
}

void ModuleClient::query(Done done, QDeadlineTimer deadline) { enqueueQuery(Kind::Query, std::move(done), deadline); }

void ModuleClient::setCurrent(Device device, quint16 milliamps, bool readBack, Done done, QDeadlineTimer deadline)
{
    Job job;
    job.kind = Kind::Set;
    job.device = device;
    job.milliamps = milliamps;
    job.readBack = readBack;
    job.done = std::move(done);
    job.deadline = deadline;
    enqueue(std::move(job));
}

void ModuleClient::switchPump(Device device, bool on, Done done, QDeadlineTimer deadline)
{
    Job job;
    job.kind = Kind::Pump;
    job.device = device;
    job.on = on;
    job.done = std::move(done);
    job.deadline = deadline;
    enqueue(std::move(job));
}

// Queries come in bursts (polls, remote queries) and each may wait out its
// retries: a command put behind them would run long after its requester gave
// up. Commands keep their order among themselves.
void ModuleClient::enqueue(Job job)
{
    // Queries go to the back. A command goes behind the commands already at the front: with [Set
    // A, Poll, Status] queued, a new Set B lands between Set A and Poll.
    auto at = m_jobs.end();
    if (job.isCommand()) {
        at = m_jobs.begin();
        while (at != m_jobs.end() && at->isCommand())
            ++at;
    }
    m_jobs.insert(at, std::move(job));
    runNext();
}

void ModuleClient::runNext()
{
    // Guards against re-entry. begin can call finish at once, and a callback can enqueue, which
    // calls runNext again; this loop then picks up the new job instead of recursing. The loop ends
    // when a job leaves m_busy set while it waits for an answer.
    if (m_running)
        return;
    m_running = true;
    while (!m_busy && !m_jobs.empty()) {
        m_current = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_result = {};
        m_busy = true;
        begin();
    }
    m_running = false;
}

void ModuleClient::begin()
{
    const Job &j = m_current;
    // An expired deadline ends the job before the open check and before anything reaches the
    // module, so such a job reports Expired even on a closed port.
    if (j.deadline.hasExpired()) {
        finish(CommandResult::failedWith(
            failure(Failure::Expired, QStringLiteral("it waited longer than its requester allowed"))));
        return;
    }
    if (!isOpen()) {
        finish(CommandResult::failedWith(
            failure(Failure::NotOpen, QStringLiteral("the module's port %1 is not open").arg(portName()))));
        return;
    }
    // Counts only the polls that got past both checks, which pollsStarted reports.
    if (j.kind == Kind::Poll)
        ++m_polls;
    switch (j.kind) {
    case Kind::Poll:
    case Kind::Status:
    case Kind::Query:
        // Without waiting, the requests are only sent and the job finishes with an empty result;
        // the answers come later as readings. A combined Query waits for the status here, and
        // onStatus then starts the parameter query.
        if (!waits()) {
            m_link->requestStatus();
            if (j.kind == Kind::Query)
                m_link->requestParameters();
            break;
        }
        startQuery(Query::Status);
        return;
    case Kind::Parameters:
        if (!waits()) {
            m_link->requestParameters();
            break;
        }
        startQuery(Query::Parameters);
        return;
    case Kind::Set:
    case Kind::Pump:
        if (j.kind == Kind::Set)
            m_link->setCurrent(j.device, j.milliamps);
        else
            m_link->switchPump(j.device, j.on);
        // Only with a time-out does a command wait for its bytes to be written. If they are not
        // written, the job ends NotWritten and no read-back is tried.
        if (waits() && !m_link->waitForWritten(m_policy.timeoutMs)) {
            finish(CommandResult::failedWith(failure(Failure::NotWritten,
                QStringLiteral("the command was not written (%1)").arg(m_link->portErrorString()))));
            return;
        }
        // A read-back without waiting only sends the request, and the job finishes without the
        // set-points, so no Mismatch can be found.
        if (j.kind == Kind::Set && j.readBack) {
            if (!waits()) {
                m_link->requestParameters();
                break;
            }
            startQuery(Query::Parameters);
            return;
        }
        if (j.kind == Kind::Pump)
            m_result.note = QStringLiteral("written; the module does not report its pumps' states");
        break;
    }
    finish(m_result);
}

void ModuleClient::finish(const CommandResult &result)
{
    // Clears m_busy and takes the callback out of m_current before calling it, so a callback that
    // enqueues finds the client free and cannot be called twice.
    m_busy = false;
    Done done = std::move(m_current.done);
    m_current.done = nullptr;
    // A copy: `result` may be the gathered one, which the next job clears.
    const CommandResult copy = result;
    if (done)
        done(copy);
    // After the caller has seen the result, and outside the frame's delivery
    // (a new command clears what the link has received).
    if (!m_running && !m_jobs.empty())
        QMetaObject::invokeMethod(this, &ModuleClient::runNext, Qt::QueuedConnection);
}

void ModuleClient::failAll(const Failure &f)
{
    // Clearing m_pending makes onStatus, onParameters and onTimeout ignore a late answer or
    // time-out of the failed query.
    m_queryTimer.stop();
    m_pending = Query::None;
    std::deque<Job> jobs;
    // The queue is swapped out before any callback runs, so jobs enqueued by a callback are not
    // failed with the rest. The current job fails first, then the waiting ones in queue order.
    jobs.swap(m_jobs);
    if (m_busy)
        finish(CommandResult::failedWith(f));
    for (Job &j : jobs) {
        if (j.done)
            j.done(CommandResult::failedWith(f));
    }
}

void ModuleClient::startQuery(Query query)
{
    // The try count and the misfit restart for each query, so the status part and the parameter
    // part of a combined Query each get their own retries.
    m_pending = query;
    m_attempts = 0;
    m_misfit.clear();
    attempt();
}

void ModuleClient::attempt()
{
    ++m_attempts;
    // Drops whatever was received before this request goes out.
    m_link->discardInput();
    if (m_pending == Query::Status)
        m_link->requestStatus();
    else
        m_link->requestParameters();
    m_queryTimer.start(m_policy.timeoutMs);
}

void ModuleClient::onTimeout()
{
    // A time-out that arrives after the answer, or after failAll, has cleared m_pending is
    // ignored.
    if (m_pending == Query::None)
        return;
    // With retries 2 the query is sent at most three times. The first two time-outs resend it;
    // after the third, m_attempts is 3, which exceeds 2, and the query fails. The failure is
    // BadAnswer if some frame came but none fitted, else NoAnswer, and the text names the tries
    // and the per-try time, such as "3 tries, 1.5 s each".
    if (m_attempts <= m_policy.retries) {
        attempt();
        return;
    }
    const QString name =
        m_pending == Query::Status ? QStringLiteral("the status query") : QStringLiteral("the parameter query");
    const QString tries = m_attempts == 1
        ? QStringLiteral("1 try, %1 s").arg(seconds(m_policy.timeoutMs))
        : QStringLiteral("%1 tries, %2 s each").arg(m_attempts).arg(seconds(m_policy.timeoutMs));
    m_pending = Query::None;
    onQueryFailed(m_misfit.isEmpty()
            ? failure(Failure::NoAnswer, QStringLiteral("no answer to %1 (%2)").arg(name, tries))
            : failure(Failure::BadAnswer,
                  QStringLiteral("no fitting answer to %1 (%2); the last frame was %3").arg(name, tries, m_misfit)));
}

void ModuleClient::onQueryFailed(const Failure &f)
{
    setAnswering(false, f);
    // Only a poll's failure is also reported as pollFailed; every failure of a query reports
    // silence.
    if (m_current.kind == Kind::Poll)
        emit pollFailed(f);
    finish(CommandResult::failedWith(f)); // half an answer is none
}

void ModuleClient::onFrame(const QByteArray &frame)
{
    if (m_pending == Query::None)
        return; // unasked, or the answer that has just ended the query
    // Only notes what the frame was, for the BadAnswer text; the answer itself is taken by
    // onStatus or onParameters.
    const int type = responseType(frame);
    const QString name = type == kStatusQuery ? QStringLiteral("status")
        : type == kParameterQuery             ? QStringLiteral("parameter")
                                              : QString();
    // A status or parameter frame shorter or longer than its layout is reported with both sizes. A
    // fitting frame of the wrong kind, such as a parameter frame while the status is awaited, is
    // named alone. Any other type is given by its number.
    if (!name.isEmpty() && !holdsLayout(frame))
        m_misfit =
            QStringLiteral("a %1 frame of %2 bytes (%3 needed)").arg(name).arg(frame.size()).arg(layoutLength(type));
    else if (!name.isEmpty())
        m_misfit = QStringLiteral("a %1 frame").arg(name);
    else
        m_misfit = QStringLiteral("a frame of unknown type %1").arg(type);
}

void ModuleClient::onStatus(const StatusSample &sample)
{
    // Outside a status query, a status frame counts as a sign of life only while no polling is
    // wanted; with polling, the polls' answers decide.
    if (m_pending != Query::Status) {
        if (!m_pollWanted)
            setAnswering(true); // listening: any frame is a sign of life
        return;
    }
    m_queryTimer.stop();
    m_pending = Query::None;
    setAnswering(true);
    emit statusAnswered(sample);
    m_result.hasStatus = true;
    m_result.status = sample;
    // A combined Query keeps the status in m_result and goes on to the parameters; any other
    // status job finishes with the status.
    if (m_busy && m_current.kind == Kind::Query) {
        startQuery(Query::Parameters);
        return;
    }
    if (m_busy)
        finish(m_result);
}

void ModuleClient::onParameters(const ParameterSample &sample)
{
    if (m_pending != Query::Parameters)
        return;
    m_queryTimer.stop();
    m_pending = Query::None;
    setAnswering(true);
    emit parametersAnswered(sample);
    if (!m_busy)
        return;
    // Starts from m_result, so a combined Query carries both its status and its set-points.
    CommandResult r = m_result;
    r.hasSetPoints = true;
    r.setPoints = sample;
    if (m_current.kind == Kind::Set) {
        // The device's value is its index into the read-back set-points. A difference still
        // finishes with the samples but marks the result Mismatch, so the caller sees what the
        // module holds.
        const quint16 readBack = sample.setPoints[int(m_current.device)];
        if (readBack != m_current.milliamps) {
            r.failure = failure(Failure::Mismatch,
                QStringLiteral("the %1 set-point reads %2 after writing %3")
                    .arg(deviceName(m_current.device))
                    .arg(readBack)
                    .arg(m_current.milliamps));
        }
    }
    finish(r);
}

void ModuleClient::onPortLost(const QString &reason)
{
    // The port's own error text is gone with the close, and was rarely more than "Unknown error".
    const Failure f = failure(Failure::Lost, QStringLiteral("the device went away"));
    // The timer's state is read before stopping it, so pollingChanged(false) goes out only if
    // polling ran.
    const bool polled = m_pollTimer.isActive();
    m_pollTimer.stop();
    failAll(f);
    // Kept for tryReopen, which sets this name back on the link before each try.
    m_lostPort = portName();
    emit lost(f, reason);
    if (polled)
        emit pollingChanged(false);
    setAnswering(false, f);
    // Unless the policy is Never, m_pollWanted stays set, so onOpened resumes polling after the
    // reopening.
    if (m_policy.reopen == ClientPolicy::Reopen::Never)
        m_pollWanted = false;
    else
        m_reopenTimer.start();
}

void ModuleClient::setAnswering(bool yes, const Failure &why)
{
    if (yes) {
        m_silentReported = false;
        if (!m_answering) {
            m_answering = true;
            emit answering();
        }
        return;
    }
    // answering goes out once per change. silent goes out once per stretch without answers: the
    // first failure after the start, or after any sign of life, emits it, and later ones do not.
    // For example, three failed Retry openings in a row give one silent.
    if (m_answering || !m_silentReported) {
        m_answering = false;
        m_silentReported = true;
        emit silent(why);
    }
}

} // namespace dvs

#include "moc_moduleclient.cpp"
