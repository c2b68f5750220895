// The module as a service that answers, over the link layer: CmdServer
// writes the commands and cuts the frames, its readings stream decodes them,
// and this adds what the protocol lacks. Each query waits up to a time-out
// for its answer and is sent again up to `retries` times; bytes left over
// from earlier answers are dropped before each sending; a device that goes
// away ends any wait at once.
#pragma once

#include "ctl/failure.h"
#include "device/protocol.h"
#include "device/readingstream.h"

#include <QObject>
#include <QTimer>

class CmdServer;

namespace ctl {

enum class Query { None, Status, Parameters };

class LinkClient : public QObject
{
    Q_OBJECT

public:
    LinkClient(const QString &portName, int timeoutMs, int retries, QObject *parent = nullptr);

    Failure open();
    CmdServer *link() const { return m_link; }
    bool isQuerying() const { return m_pending != Query::None; }

    // Starts a query that ends in exactly one of statusAnswered,
    // parametersAnswered, failed or lost.
    void startQuery(Query query);

    // These run the event loop until they are done.
    Failure queryStatus(dvs::StatusSample *out);
    Failure queryParameters(dvs::ParameterSample *out);
    // Commands without an answer: written, then waited for until they have left.
    Failure setCurrent(dvs::Device device, quint16 milliamps);
    Failure switchPump(dvs::Device device, bool on);

signals:
    void statusAnswered(const dvs::StatusSample &sample);
    void parametersAnswered(const dvs::ParameterSample &sample);
    void failed(const ctl::Failure &failure); // no answer, or none that fits
    void lost(const ctl::Failure &failure);   // the device went away; the port is closed

private:
    void attempt();
    void onTimeout();
    void onFrame(const QByteArray &frame);
    void onStatus(const dvs::StatusSample &sample);
    void onParameters(const dvs::ParameterSample &sample);
    void onPortLost();
    Failure await(Query query, dvs::StatusSample *status, dvs::ParameterSample *parameters);
    Failure finishWriting();
    QString queryName() const;

    CmdServer *m_link;
    QString m_portName;
    int m_timeoutMs;
    int m_retries;
    QTimer m_timer;
    Query m_pending = Query::None;
    int m_attempts = 0;
    QString m_misfit; // the last frame that came instead of the answer
};

} // namespace ctl

Q_DECLARE_METATYPE(ctl::Failure)
