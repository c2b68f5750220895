// The module behind the bridge: its port opened (and opened again after a
// loss, every half second as the panel does), a status query every interval
// or, listening, every status frame the module sends, the set-points read
// after each opening, and remote commands carried out one at a time between
// the polls: a set-point written and read back as dvs-ctl set verifies it.
#pragma once

#include "ctl/linkclient.h"
#include "device/protocol.h"
#include "device/readingstream.h"

#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>

namespace dvs {

struct CommandResult {
    enum Outcome { Applied, Failed };
    Outcome outcome = Applied;
    QString reason; // why it failed, or what "applied" means where the module cannot tell
    bool hasStatus = false;
    StatusSample status;
    bool hasSetPoints = false;
    ParameterSample setPoints;

    static CommandResult failed(const QString &why)
    {
        CommandResult r;
        r.outcome = Failed;
        r.reason = why;
        return r;
    }
    static CommandResult applied(const QString &note = {})
    {
        CommandResult r;
        r.reason = note;
        return r;
    }
};

class ModuleLink : public QObject
{
    Q_OBJECT

public:
    using Done = std::function<void(const CommandResult &)>;
    static constexpr int kReopenIntervalMs = 500;

    // intervalMs 0: listen instead of polling.
    ModuleLink(const QString &port, int intervalMs, int timeoutMs, int retries, QObject *parent = nullptr);

    void start();
    bool isAnswering() const { return m_answering; }
    QString port() const { return m_port; }

    void setCurrent(Device device, quint16 milliamps, Done done);
    void switchPump(Device device, bool on, Done done);
    void query(Done done);

signals:
    void statusReceived(const dvs::StatusSample &sample); // every status frame, polled or not
    void setPointsReceived(const dvs::ParameterSample &sample);
    void answering();                   // the module answers (again)
    void silent(const QString &reason); // the port went away or the module stopped answering

private:
    enum class Kind { Poll, Parameters, Set, Pump, Query };
    struct Job {
        explicit Job(Kind k, Device d = Device::Laser, quint16 ma = 0, bool o = false, Done f = {})
            : kind(k)
            , device(d)
            , milliamps(ma)
            , on(o)
            , done(std::move(f))
        { }
        Kind kind;
        Device device;
        quint16 milliamps;
        bool on;
        Done done;
    };

    void tryOpen();
    void enqueue(Job job);
    void runNext();
    void finish(const CommandResult &result);
    void onStatusAnswered(const StatusSample &sample);
    void onParametersAnswered(const ParameterSample &sample);
    void onQueryFailed(const ctl::Failure &failure);
    void onLost(const ctl::Failure &failure);
    void setAnswering(bool yes, const QString &reason = {});

    QString m_port;
    int m_intervalMs;
    ctl::LinkClient *m_client;
    QTimer m_pollTimer;
    QTimer m_reopenTimer;
    std::deque<Job> m_jobs;
    bool m_busy = false;
    Job m_current {Kind::Poll};
    CommandResult m_partial; // a query's status while its set-points are asked for
    bool m_answering = false;
    bool m_silentReported = false;
    QString m_lastOpenFailure;
};

} // namespace dvs
