#include "bridge/modulelink.h"

#include "ctl/devicenames.h"
#include "device/cmdserver.h"

#include <QDebug>

namespace dvs {

ModuleLink::ModuleLink(const QString &port, int intervalMs, int timeoutMs, int retries, QObject *parent)
    : QObject(parent)
    , m_port(port)
    , m_intervalMs(intervalMs)
    , m_client(new ctl::LinkClient(port, timeoutMs, retries, this))
{
    m_pollTimer.setInterval(intervalMs);
    connect(&m_pollTimer, &QTimer::timeout, this, [this] {
        // A poll still waiting (behind a command, or for its answer) takes this tick.
        if (m_busy && m_current.kind == Kind::Poll)
            return;
        for (const Job &j : m_jobs) {
            if (j.kind == Kind::Poll)
                return;
        }
        enqueue(Job(Kind::Poll));
    });
    m_reopenTimer.setInterval(kReopenIntervalMs);
    connect(&m_reopenTimer, &QTimer::timeout, this, &ModuleLink::tryOpen);

    dvs::ReadingStream *stream = m_client->link()->readings();
    connect(stream, &ReadingStream::statusReceived, this, [this](const StatusSample &s) {
        if (m_intervalMs == 0)
            setAnswering(true); // listening: any frame is a sign of life
        emit statusReceived(s);
    });
    connect(stream, &ReadingStream::parametersReceived, this, &ModuleLink::setPointsReceived);
    connect(m_client, &ctl::LinkClient::statusAnswered, this, &ModuleLink::onStatusAnswered);
    connect(m_client, &ctl::LinkClient::parametersAnswered, this, &ModuleLink::onParametersAnswered);
    connect(m_client, &ctl::LinkClient::failed, this, &ModuleLink::onQueryFailed);
    connect(m_client, &ctl::LinkClient::lost, this, &ModuleLink::onLost);
}

void ModuleLink::start() { tryOpen(); }

void ModuleLink::tryOpen()
{
    const ctl::Failure f = m_client->open();
    if (f.failed()) {
        if (f.reason != m_lastOpenFailure)
            qWarning().noquote() << QStringLiteral("%1: %2; trying again every %3 s")
                                        .arg(m_port, f.reason)
                                        .arg(kReopenIntervalMs / 1000.0);
        m_lastOpenFailure = f.reason;
        setAnswering(false, f.reason);
        m_reopenTimer.start();
        return;
    }
    m_lastOpenFailure.clear();
    m_reopenTimer.stop();
    qInfo().noquote() << QStringLiteral("%1: opened").arg(m_port);
    // The set-points first: they are published once per opening, and the
    // query wakes a module that sends status frames on its own.
    enqueue(Job(Kind::Parameters));
    if (m_intervalMs > 0) {
        m_pollTimer.start();
        enqueue(Job(Kind::Poll));
    }
}

void ModuleLink::setCurrent(Device device, quint16 milliamps, Done done)
{
    enqueue(Job(Kind::Set, device, milliamps, false, std::move(done)));
}

void ModuleLink::switchPump(Device device, bool on, Done done)
{
    enqueue(Job(Kind::Pump, device, 0, on, std::move(done)));
}

void ModuleLink::query(Done done) { enqueue(Job(Kind::Query, Device::Laser, 0, false, std::move(done))); }

void ModuleLink::enqueue(Job job)
{
    if (!m_client->link()->isPortOpen() && job.done) {
        job.done(CommandResult::failed(QStringLiteral("the module's port %1 is not open").arg(m_port)));
        return;
    }
    m_jobs.push_back(std::move(job));
    runNext();
}

void ModuleLink::runNext()
{
    while (!m_busy && !m_jobs.empty()) {
        m_current = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_partial = {};
        ctl::Failure f;
        switch (m_current.kind) {
        case Kind::Poll:
            m_busy = true;
            m_client->startQuery(ctl::Query::Status);
            break;
        case Kind::Parameters:
            m_busy = true;
            m_client->startQuery(ctl::Query::Parameters);
            break;
        case Kind::Query:
            m_busy = true;
            m_client->startQuery(ctl::Query::Status);
            break;
        case Kind::Set:
            f = m_client->setCurrent(m_current.device, m_current.milliamps);
            if (f.failed()) {
                m_busy = true;
                finish(CommandResult::failed(f.reason));
                break;
            }
            m_busy = true;
            m_client->startQuery(ctl::Query::Parameters); // the read-back
            break;
        case Kind::Pump:
            f = m_client->switchPump(m_current.device, m_current.on);
            m_busy = true;
            if (f.failed()) {
                finish(CommandResult::failed(f.reason));
                break;
            }
            finish(CommandResult::applied(QStringLiteral("written; the module does not report its pumps' states")));
            enqueue(Job(Kind::Parameters)); // the set-points are published again after every applied command
            break;
        }
    }
}

void ModuleLink::finish(const CommandResult &result)
{
    m_busy = false;
    Done done = std::move(m_current.done);
    m_current.done = nullptr;
    if (done)
        done(result);
    // After the caller has seen the result; a loss inside it may have emptied the queue.
    QMetaObject::invokeMethod(this, &ModuleLink::runNext, Qt::QueuedConnection);
}

void ModuleLink::onStatusAnswered(const StatusSample &sample)
{
    setAnswering(true);
    if (m_current.kind == Kind::Query) {
        m_partial.hasStatus = true;
        m_partial.status = sample;
        m_client->startQuery(ctl::Query::Parameters);
        return;
    }
    finish(CommandResult::applied());
}

void ModuleLink::onParametersAnswered(const ParameterSample &sample)
{
    setAnswering(true);
    CommandResult r = m_partial;
    r.hasSetPoints = true;
    r.setPoints = sample;
    if (m_current.kind == Kind::Set) {
        const quint16 readBack = sample.setPoints[int(m_current.device)];
        if (readBack != m_current.milliamps) {
            r.outcome = CommandResult::Failed;
            r.reason = QStringLiteral("the %1 set-point reads %2 after writing %3")
                           .arg(ctl::deviceName(m_current.device))
                           .arg(readBack)
                           .arg(m_current.milliamps);
        }
    }
    finish(r);
}

void ModuleLink::onQueryFailed(const ctl::Failure &failure)
{
    setAnswering(false, failure.reason);
    finish(CommandResult::failed(failure.reason));
}

void ModuleLink::onLost(const ctl::Failure &failure)
{
    m_pollTimer.stop();
    const QString reason = QStringLiteral("%1: %2").arg(m_port, failure.reason);
    std::deque<Job> jobs;
    jobs.swap(m_jobs);
    if (m_busy)
        finish(CommandResult::failed(reason));
    for (Job &j : jobs) {
        if (j.done)
            j.done(CommandResult::failed(reason));
    }
    setAnswering(false, failure.reason);
    qWarning().noquote()
        << QStringLiteral("%1; trying to open it again every %2 s").arg(reason).arg(kReopenIntervalMs / 1000.0);
    m_lastOpenFailure = failure.reason;
    m_reopenTimer.start();
}

void ModuleLink::setAnswering(bool yes, const QString &reason)
{
    if (yes) {
        m_silentReported = false;
        if (!m_answering) {
            m_answering = true;
            emit answering();
        }
        return;
    }
    if (m_answering || !m_silentReported) {
        m_answering = false;
        m_silentReported = true;
        emit silent(reason);
    }
}

} // namespace dvs

#include "moc_modulelink.cpp"
