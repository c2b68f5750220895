/*
 * Wraps one ModuleClient that reopens its port on its own. The class forwards the client's
 * readings and its answering or silent state as signals, and writes openings and failures to the
 * log. Each command goes through naming, which rewrites port failures to name the port as
 * configured. A pump switch that was applied also asks for the set-points again.
 */
#include "bridge/modulelink.h"

#include "device/cmdserver.h"
#include "device/portaccess.h"

#include <QDebug>

namespace dvs {

namespace {

// The log messages below divide the same kReopenIntervalMs, so the interval they state is the one
// the policy uses.
ClientPolicy bridgePolicy(int timeoutMs, int retries)
{
    ClientPolicy p;
    p.timeoutMs = timeoutMs;
    p.retries = retries;
    p.reopen = ClientPolicy::Reopen::Retry;
    p.reopenIntervalMs = ModuleLink::kReopenIntervalMs;
    p.setPointsOnOpen = true; // published once per opening; the query wakes a module that sends on its own
    return p;
}

} // namespace

ModuleLink::ModuleLink(const QString &port, int intervalMs, int timeoutMs, int retries, QObject *parent)
    : QObject(parent)
    , m_port(port)
    , m_client(new ModuleClient(bridgePolicy(timeoutMs, retries), this))
{
    // The client gets the system location, while m_port keeps the configured name for the log and
    // for failures.
    m_client->setPortName(portSystemLocation(port));
    if (intervalMs > 0)
        m_client->startPolling(intervalMs, true);

    connect(m_client->readings(), &ReadingStream::statusReceived, this, &ModuleLink::statusReceived);
    connect(m_client->readings(), &ReadingStream::parametersReceived, this, &ModuleLink::setPointsReceived);
    connect(m_client, &ModuleClient::answering, this, &ModuleLink::answering);
    connect(m_client, &ModuleClient::silent, this, [this](const Failure &f) { emit silent(f.reason); });
    connect(m_client, &ModuleClient::opened, this, [this] {
        // Cleared so that a failure after a successful opening is logged even when its reason
        // repeats the earlier one.
        m_lastOpenFailure.clear();
        qInfo().noquote() << QStringLiteral("%1: opened").arg(m_port);
    });
    connect(m_client, &ModuleClient::openFailed, this, [this](const Failure &f) {
        // Reopen attempts come every 500 ms, and a reason equal to the last one is not logged
        // again, so a port that stays missing gives one warning until the reason changes or the
        // port opens.
        if (f.reason != m_lastOpenFailure)
            qWarning().noquote() << QStringLiteral("%1: %2; trying again every %3 s")
                                        .arg(m_port, f.reason)
                                        .arg(kReopenIntervalMs / 1000.0);
        m_lastOpenFailure = f.reason;
    });
    connect(m_client, &ModuleClient::lost, this, [this](const Failure &f) {
        qWarning().noquote() << QStringLiteral("%1: %2; trying to open it again every %3 s")
                                    .arg(m_port, f.reason)
                                    .arg(kReopenIntervalMs / 1000.0);
        // Recording the loss's reason keeps the first reopen failure with that same reason out of
        // the log.
        m_lastOpenFailure = f.reason;
    });
}

void ModuleLink::start() { m_client->open(); }

// A command that failed with the port names the port as configured, as the log does.
ModuleLink::Done ModuleLink::naming(Done done) const
{
    // The port is copied into the wrapper, which does not use this. Example: Lost with "read
    // error" on ttyUSB0 becomes "ttyUSB0: read error"; other failure kinds pass unchanged.
    return [port = m_port, done = std::move(done)](const CommandResult &r) {
        CommandResult named = r;
        if (r.failure.kind == Failure::Lost)
            named.failure.reason = QStringLiteral("%1: %2").arg(port, r.failure.reason);
        else if (r.failure.kind == Failure::NotOpen)
            named.failure.reason = QStringLiteral("the module's port %1 is not open").arg(port);
        done(named);
    };
}

void ModuleLink::setCurrent(Device device, quint16 milliamps, Done done, QDeadlineTimer deadline)
{
    m_client->setCurrent(device, milliamps, true, naming(std::move(done)), deadline);
}

// The set-points are published again after every applied command.
void ModuleLink::switchPump(Device device, bool on, Done done, QDeadlineTimer deadline)
{
    // The caller's done runs first; the set-points are requested afterwards, and only if the
    // command was applied.
    m_client->switchPump(
        device, on,
        [this, done = naming(std::move(done))](const CommandResult &r) {
            done(r);
            if (r.done())
                m_client->requestParameters();
        },
        deadline);
}

void ModuleLink::query(Done done, QDeadlineTimer deadline) { m_client->query(naming(std::move(done)), deadline); }

} // namespace dvs

#include "moc_modulelink.cpp"
