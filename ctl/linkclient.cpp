/*
 * Gives blocking calls over the asynchronous module client. Each method passes run a lambda that
 * starts one client request with a completion callback. run spins a local event loop until that
 * callback fires, and fromClient maps the request's failure. open resolves the port name to its
 * system location before opening.
 */
#include "ctl/linkclient.h"

#include "device/portaccess.h"

#include <QEventLoop>

namespace ctl {

namespace {

dvs::ClientPolicy ctlPolicy(int timeoutMs, int retries)
{
    dvs::ClientPolicy p;
    p.timeoutMs = timeoutMs;
    p.retries = retries;
    return p;
}

} // namespace

LinkClient::LinkClient(const QString &portName, int timeoutMs, int retries)
    : m_client(ctlPolicy(timeoutMs, retries))
    , m_portName(portName)
{ }

Failure LinkClient::open()
{
    m_client.setPortName(dvs::portSystemLocation(m_portName));
    return fromClient(m_client.open());
}

Failure LinkClient::run(const std::function<void(dvs::ModuleClient::Done)> &start, dvs::CommandResult *out)
{
    QEventLoop loop;
    bool done = false;
    dvs::CommandResult result;
    start([&](const dvs::CommandResult &r) {
        result = r;
        done = true;
        loop.quit();
    });
    // The callback may already have run inside start. Entering the loop then would wait for a quit
    // that has already happened.
    if (!done)
        loop.exec();
    if (out)
        *out = result;
    return fromClient(result.failure);
}

Failure LinkClient::queryStatus(dvs::StatusSample *out)
{
    dvs::CommandResult r;
    const Failure f = run([this](dvs::ModuleClient::Done done) { m_client.requestStatus(std::move(done)); }, &r);
    // The sample is copied only when the result carries one, so after a failure *out keeps what it
    // held before.
    if (out && r.hasStatus)
        *out = r.status;
    return f;
}

Failure LinkClient::queryParameters(dvs::ParameterSample *out)
{
    dvs::CommandResult r;
    const Failure f = run([this](dvs::ModuleClient::Done done) { m_client.requestParameters(std::move(done)); }, &r);
    if (out && r.hasSetPoints)
        *out = r.setPoints;
    return f;
}

Failure LinkClient::setCurrent(dvs::Device device, quint16 milliamps)
{
    return run([&](dvs::ModuleClient::Done done) { m_client.setCurrent(device, milliamps, false, std::move(done)); });
}

Failure LinkClient::switchPump(dvs::Device device, bool on)
{
    return run([&](dvs::ModuleClient::Done done) { m_client.switchPump(device, on, std::move(done)); });
}

Failure LinkClient::setAndVerify(
    dvs::Device device, quint16 milliamps, dvs::ParameterSample *readBack, bool *haveReadBack)
{
    dvs::CommandResult r;
    const Failure f =
        run([&](dvs::ModuleClient::Done done) { m_client.setCurrent(device, milliamps, true, std::move(done)); }, &r);
    *haveReadBack = r.hasSetPoints;
    if (r.hasSetPoints)
        *readBack = r.setPoints;
    return f;
}

} // namespace ctl
