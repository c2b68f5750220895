#include "ctl/linkclient.h"

#include "device/cmdserver.h"
#include "device/portaccess.h"

#include <QEventLoop>

namespace ctl {

namespace {

QString seconds(int ms) { return QString::number(ms / 1000.0, 'g', 6); }

Failure openFailure(const dvs::PortOpenFailure &f)
{
    switch (f.kind) {
    case dvs::PortOpenFailure::NotFound:
        return {kExitUnavailable, QStringLiteral("no such port (%1); \"dvs-ctl ports\" lists them").arg(f.systemError)};
    case dvs::PortOpenFailure::NoPermission: {
        const dvs::PermissionAdvice &a = f.advice;
        if (a.group.isEmpty()) {
            return {kExitNoPermission,
                QStringLiteral("permission denied: no group but root may read and write the device, so its "
                               "permissions must change; e.g. a udev rule that gives it to dialout (%1), then "
                               "sudo usermod -aG dialout $USER and log in again")
                    .arg(a.udevCommand)};
        }
        if (a.inGroupAlready) {
            return {kExitNoPermission,
                QStringLiteral("permission denied: you are in the device's group %1, but this session began "
                               "before you joined it; log in again")
                    .arg(a.group)};
        }
        return {kExitNoPermission,
            QStringLiteral("permission denied: the device belongs to group %1; add yourself to it "
                           "(sudo usermod -aG %1 $USER) and log in again")
                .arg(a.group)};
    }
    case dvs::PortOpenFailure::Busy:
        if (f.holderPid > 0) {
            return {kExitUnavailable,
                QStringLiteral("held by another program (%1, pid %2); close it first")
                    .arg(f.holderName.isEmpty() ? QStringLiteral("?") : f.holderName)
                    .arg(f.holderPid)};
        }
        return {kExitUnavailable, QStringLiteral("held by another program (%1); close it first").arg(f.systemError)};
    case dvs::PortOpenFailure::BadAddress:
        return {kExitUsage, QStringLiteral("not a network port: write tcp://HOST:PORT")};
    case dvs::PortOpenFailure::HostNotFound:
        return {kExitUnavailable, QStringLiteral("no such host (%1)").arg(f.systemError)};
    case dvs::PortOpenFailure::Refused:
        return {kExitUnavailable,
            QStringLiteral("connection refused: no serial device server on that port (%1)").arg(f.systemError)};
    case dvs::PortOpenFailure::TimedOut:
        return {kExitUnavailable, QStringLiteral("the host does not answer (%1)").arg(f.systemError)};
    case dvs::PortOpenFailure::BadCapture:
        return {kExitUnavailable, QStringLiteral("cannot replay: %1").arg(f.systemError)};
    case dvs::PortOpenFailure::Other:
        break;
    }
    return {kExitIoError, QStringLiteral("cannot open: %1").arg(f.systemError)};
}

} // namespace

LinkClient::LinkClient(const QString &portName, int timeoutMs, int retries, QObject *parent)
    : QObject(parent)
    , m_link(new CmdServer(this))
    , m_portName(portName)
    , m_timeoutMs(timeoutMs)
    , m_retries(retries)
{
    qRegisterMetaType<ctl::Failure>();
    m_timer.setSingleShot(true);
    // A coarse timer may fire up to 5 % early; a request waits its full
    // --timeout before it is retried.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &LinkClient::onTimeout);
    // The stream is fed before any later receiver of the frame: a frame that
    // answers has ended the query by the time onFrame sees it.
    connect(m_link->readings(), &dvs::ReadingStream::statusReceived, this, &LinkClient::onStatus);
    connect(m_link->readings(), &dvs::ReadingStream::parametersReceived, this, &LinkClient::onParameters);
    connect(m_link, &CmdServer::sig_sendResponse, this, &LinkClient::onFrame);
    connect(m_link, &CmdServer::sig_portLost, this, &LinkClient::onPortLost);
}

Failure LinkClient::open()
{
    m_link->setPortName(dvs::portSystemLocation(m_portName));
    if (m_link->openPort())
        return {};
    return openFailure(m_link->openFailure());
}

void LinkClient::startQuery(Query query)
{
    m_pending = query;
    m_attempts = 0;
    m_misfit.clear();
    attempt();
}

void LinkClient::attempt()
{
    if (!m_link->isPortOpen()) {
        onPortLost();
        return;
    }
    ++m_attempts;
    m_link->discardInput();
    if (m_pending == Query::Status)
        m_link->requestStatus();
    else
        m_link->requestParameters();
    m_timer.start(m_timeoutMs);
}

QString LinkClient::queryName() const
{
    return m_pending == Query::Status ? QStringLiteral("the status query") : QStringLiteral("the parameter query");
}

void LinkClient::onTimeout()
{
    if (m_pending == Query::None)
        return;
    if (m_attempts <= m_retries) {
        attempt();
        return;
    }
    const QString tries = m_attempts == 1
        ? QStringLiteral("1 try, %1 s").arg(seconds(m_timeoutMs))
        : QStringLiteral("%1 tries, %2 s each").arg(m_attempts).arg(seconds(m_timeoutMs));
    const Failure failure = m_misfit.isEmpty()
        ? Failure {kExitNoAnswer, QStringLiteral("no answer to %1 (%2)").arg(queryName(), tries)}
        : Failure {kExitBadAnswer,
              QStringLiteral("no fitting answer to %1 (%2); the last frame was %3").arg(queryName(), tries, m_misfit)};
    m_pending = Query::None;
    emit failed(failure);
}

void LinkClient::onFrame(const QByteArray &frame)
{
    if (m_pending == Query::None)
        return; // unasked, or the answer that has just ended the query
    const int type = dvs::responseType(frame);
    const QString name = type == dvs::kStatusQuery ? QStringLiteral("status")
        : type == dvs::kParameterQuery             ? QStringLiteral("parameter")
                                                   : QString();
    if (!name.isEmpty() && !dvs::holdsLayout(frame))
        m_misfit = QStringLiteral("a %1 frame of %2 bytes (%3 needed)")
                       .arg(name)
                       .arg(frame.size())
                       .arg(dvs::layoutLength(type));
    else if (!name.isEmpty())
        m_misfit = QStringLiteral("a %1 frame").arg(name);
    else
        m_misfit = QStringLiteral("a frame of unknown type %1").arg(type);
}

void LinkClient::onStatus(const dvs::StatusSample &sample)
{
    if (m_pending != Query::Status)
        return;
    m_timer.stop();
    m_pending = Query::None;
    emit statusAnswered(sample);
}

void LinkClient::onParameters(const dvs::ParameterSample &sample)
{
    if (m_pending != Query::Parameters)
        return;
    m_timer.stop();
    m_pending = Query::None;
    emit parametersAnswered(sample);
}

void LinkClient::onPortLost()
{
    m_timer.stop();
    m_pending = Query::None;
    // The port's own error text is gone with the close, and was rarely more than "Unknown error".
    emit lost({kExitIoError, QStringLiteral("the device went away")});
}

Failure LinkClient::await(Query query, dvs::StatusSample *status, dvs::ParameterSample *parameters)
{
    QEventLoop loop;
    Failure result;
    connect(this, &LinkClient::statusAnswered, &loop, [&](const dvs::StatusSample &s) {
        if (status)
            *status = s;
        loop.quit();
    });
    connect(this, &LinkClient::parametersAnswered, &loop, [&](const dvs::ParameterSample &p) {
        if (parameters)
            *parameters = p;
        loop.quit();
    });
    const auto end = [&](const Failure &f) {
        result = f;
        loop.quit();
    };
    connect(this, &LinkClient::failed, &loop, end);
    connect(this, &LinkClient::lost, &loop, end);
    // Queued, so that an answer or a loss at once still finds the loop running.
    QMetaObject::invokeMethod(
        this, [this, query] { startQuery(query); }, Qt::QueuedConnection);
    loop.exec();
    return result;
}

Failure LinkClient::queryStatus(dvs::StatusSample *out) { return await(Query::Status, out, nullptr); }

Failure LinkClient::queryParameters(dvs::ParameterSample *out) { return await(Query::Parameters, nullptr, out); }

Failure LinkClient::finishWriting()
{
    if (m_link->waitForWritten(m_timeoutMs))
        return {};
    return {kExitIoError, QStringLiteral("the command was not written (%1)").arg(m_link->portErrorString())};
}

Failure LinkClient::setCurrent(dvs::Device device, quint16 milliamps)
{
    m_link->setCurrent(device, milliamps);
    return finishWriting();
}

Failure LinkClient::switchPump(dvs::Device device, bool on)
{
    m_link->switchPump(device, on);
    return finishWriting();
}

} // namespace ctl

#include "moc_linkclient.cpp"
