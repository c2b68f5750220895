// dvs-ctl's blocking style over the module client: each call runs the event
// loop until its command is done. The client decides the time-out, the
// retries and what a loss means; this maps its failures to dvs-ctl's exit
// statuses.
#pragma once

#include "client/moduleclient.h"
#include "ctl/failure.h"
#include "device/protocol.h"
#include "device/readingstream.h"

#include <functional>

namespace ctl {

class LinkClient
{
public:
    LinkClient(const QString &portName, int timeoutMs, int retries);

    dvs::ModuleClient *client() { return &m_client; }

    Failure open();
    Failure queryStatus(dvs::StatusSample *out);
    Failure queryParameters(dvs::ParameterSample *out);
    // Written, then waited for until it has left; the module does not answer.
    Failure setCurrent(dvs::Device device, quint16 milliamps);
    Failure switchPump(dvs::Device device, bool on);
    // Written and read back: *readBack holds the set-points that came back,
    // also when they differ from what was written (the failure says so).
    Failure setAndVerify(dvs::Device device, quint16 milliamps, dvs::ParameterSample *readBack, bool *haveReadBack);

private:
    Failure run(const std::function<void(dvs::ModuleClient::Done)> &start, dvs::CommandResult *out = nullptr);

    dvs::ModuleClient m_client;
    QString m_portName;
};

} // namespace ctl
