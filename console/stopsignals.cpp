/*
 * On Unix, turns SIGINT, SIGTERM and optionally SIGHUP into Qt signals. The handler writes the
 * signal number as one byte to a process-wide pipe, and a QSocketNotifier on the read end wakes
 * the event loop. Its slot drains the pipe and emits. Because the pipe is global, a StopSignals
 * created while another one holds the pipe gets no notifier and stays inert. The destructor puts
 * the default actions back and closes the pipe.
 */
#include "console/stopsignals.h"

#ifdef Q_OS_UNIX
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace dvs {

#ifdef Q_OS_UNIX

namespace {

int g_pipe[2] = {-1, -1};

void onSignal(int signal)
{
    const char byte = char(signal);
    // write() may be called from a signal handler. The pipe is non-blocking, so when it is full
    // the byte is dropped instead of blocking the handler.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
}

void handle(void (*handler)(int))
{
    struct sigaction action {
    };
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls that the signal interrupts resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

} // namespace

StopSignals::StopSignals(QObject *parent)
    : QObject(parent)
{
    if (g_pipe[0] >= 0 || ::pipe(g_pipe) != 0)
        return;
    for (int fd : g_pipe) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        bool stop = false, hangUp = false;
        // Reads until the pipe is empty, so several signals that arrived together give one
        // emission of each kind. The last stop byte read sets the reason.
        for (ssize_t n; (n = ::read(g_pipe[0], bytes, sizeof bytes)) > 0;) {
            for (ssize_t i = 0; i < n; ++i) {
                if (bytes[i] == SIGHUP) {
                    hangUp = true;
                    continue;
                }
                stop = true;
                m_reason = bytes[i] == SIGINT ? QStringLiteral("SIGINT") : QStringLiteral("SIGTERM");
            }
        }
        if (hangUp)
            emit this->hangUp();
        if (stop)
            emit stopRequested();
    });
    handle(onSignal);
}

void StopSignals::catchHangUp()
{
    // Without a notifier (no pipe was made here), SIGHUP keeps its default action.
    if (!m_notifier)
        return;
    m_hangUp = true;
    struct sigaction action {
    };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGHUP, &action, nullptr);
}

StopSignals::~StopSignals()
{
    if (!m_notifier)
        return;
    // The defaults come back before the pipe is closed, so the handler never writes to a closed
    // descriptor.
    handle(SIG_DFL);
    if (m_hangUp)
        std::signal(SIGHUP, SIG_DFL);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

#else

// Elsewhere the console's Ctrl+C ends the process; the file holds the rows
// flushed until then.
StopSignals::StopSignals(QObject *parent)
    : QObject(parent)
{ }

StopSignals::~StopSignals() = default;

void StopSignals::catchHangUp() { }

#endif

} // namespace dvs

#include "moc_stopsignals.cpp"
