/*
 * Drives the watch command: it starts periodic status polls, or, when listening, takes the status
 * frames the module sends unasked. Each sample goes through the format function to the line writer
 * until a count, a duration or stop() ends it. Every ending passes through finish() exactly once.
 * finish() stops polling and the timers, flushes the output, reports any failure and emits
 * finished with the exit status. The options are held by reference, so the caller's CtlOptions
 * must outlive the watcher.
 */
#include "ctl/watcher.h"

#include "ctl/linewriter.h"
#include "ctl/linkclient.h"

namespace ctl {

Watcher::Watcher(LinkClient *client, const CtlOptions &options, LineWriter *out, Format format, QObject *parent)
    : QObject(parent)
    , m_client(client->client())
    , m_options(options)
    , m_out(out)
    , m_format(format)
{
    m_durationTimer.setSingleShot(true);
    m_durationTimer.setTimerType(Qt::PreciseTimer); // --duration is a promise, not a hint
    connect(&m_durationTimer, &QTimer::timeout, this, &Watcher::stop);
    // Losing the device ends the watch at once with the client's failure turned into an exit
    // status.
    connect(m_client, &dvs::ModuleClient::lost, this, [this](const dvs::Failure &f) { finish(fromClient(f)); });
    m_firstFrameTimer.setSingleShot(true);
    m_firstFrameTimer.setTimerType(Qt::PreciseTimer);
    // Only started when listening: if no frame arrives within the time-out, watching ends with
    // kExitNoAnswer.
    connect(&m_firstFrameTimer, &QTimer::timeout, this, [this] {
        finish({kExitNoAnswer,
            QStringLiteral("no status frame within %1 s of listening")
                .arg(QString::number(m_options.timeoutMs / 1000.0, 'g', 6))});
    });
    // When listening, no polls are sent, so only the reading stream is connected; the poll-answer
    // and poll-failure handlers are skipped.
    if (options.listen) {
        connect(m_client->readings(), &dvs::ReadingStream::statusReceived, this, &Watcher::take);
        return;
    }
    connect(m_client, &dvs::ModuleClient::statusAnswered, this, &Watcher::take);
    // A failed poll is only reported, with the number of polls started so far, and watching goes
    // on.
    connect(m_client, &dvs::ModuleClient::pollFailed, this, [this](const dvs::Failure &f) {
        const Failure failure = fromClient(f);
        report(m_options.port,
            {failure.status, QStringLiteral("poll %1 missed: %2").arg(m_client->pollsStarted()).arg(failure.reason)});
    });
}

// A poll whose answer (with its retries) outlasts the interval takes the
// ticks that fall meanwhile: polls never overlap on the line.
void Watcher::start()
{
    if (m_options.durationMs > 0)
        m_durationTimer.start(m_options.durationMs);
    if (m_options.listen) {
        m_firstFrameTimer.start(m_options.timeoutMs);
        return;
    }
    m_client->startPolling(m_options.intervalMs, true);
}

void Watcher::take(const dvs::StatusSample &sample)
{
    // Samples that arrive after finish(), e.g. already queued, are dropped.
    if (m_finished)
        return;
    m_firstFrameTimer.stop();
    if (!m_out->write(m_format(sample))) {
        finish({kExitIoError, QStringLiteral("cannot write the readings: %1").arg(m_out->errorString())});
        return;
    }
    // The counter moves only when a count is set; with --count 3, the third sample written calls
    // stop().
    if (m_options.count > 0 && ++m_taken >= m_options.count)
        stop();
}

void Watcher::stop() { finish({}); }

void Watcher::finish(const Failure &failure)
{
    if (m_finished)
        return;
    // Set before anything else, so a lost signal or timer that fires during the clean-up finds the
    // watch already finished.
    m_finished = true;
    m_client->stopPolling();
    m_durationTimer.stop();
    m_firstFrameTimer.stop();
    Failure result = failure;
    // A failed flush replaces success with kExitIoError, but never hides a failure that came
    // first.
    if (!m_out->flush() && !result.failed())
        result = {kExitIoError, QStringLiteral("cannot write the readings: %1").arg(m_out->errorString())};
    if (result.failed())
        report(m_options.port, result);
    emit finished(result.status);
}

} // namespace ctl

#include "moc_watcher.cpp"
