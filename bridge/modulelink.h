// The module behind the bridge, on the module client: its port opened (and
// opened again after a loss, every half second), a status query every
// interval or, listening, every status frame the module sends, the
// set-points read after each opening and again after a pump is switched,
// and remote commands carried out one at a time (a set ahead of waiting
// queries), each refused as expired once its deadline has passed. This adds
// what the service's log says about the module.
#pragma once

#include "client/moduleclient.h"
#include "device/protocol.h"
#include "device/readingstream.h"

#include <QDeadlineTimer>
#include <QObject>

namespace dvs {

class ModuleLink : public QObject
{
    Q_OBJECT

public:
    using Done = ModuleClient::Done;
    static constexpr int kReopenIntervalMs = 500;

    // intervalMs 0: listen instead of polling.
    ModuleLink(const QString &port, int intervalMs, int timeoutMs, int retries, QObject *parent = nullptr);

    void start();
    bool isAnswering() const { return m_client->isAnswering(); }
    // For the preset runner, which takes its turns in the same queue.
    ModuleClient *client() const { return m_client; }
    QString port() const { return m_port; }

    void setCurrent(Device device, quint16 milliamps, Done done, QDeadlineTimer deadline = QDeadlineTimer::Forever);
    void switchPump(Device device, bool on, Done done, QDeadlineTimer deadline = QDeadlineTimer::Forever);
    void query(Done done, QDeadlineTimer deadline = QDeadlineTimer::Forever);

signals:
    void statusReceived(const dvs::StatusSample &sample); // every status frame, polled or not
    void setPointsReceived(const dvs::ParameterSample &sample);
    void answering();                   // the module answers (again)
    void silent(const QString &reason); // the port went away or the module stopped answering

private:
    Done naming(Done done) const;

    QString m_port;
    ModuleClient *m_client;
    QString m_lastOpenFailure;
};

} // namespace dvs
