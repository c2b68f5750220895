#include "device/readingstream.h"

namespace dvs {

namespace {

const QElapsedTimer &steadyClock()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock;
}

} // namespace

qint64 monotonicNowMs() { return steadyClock().elapsed(); }

ReadingStream::ReadingStream(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<StatusSample>();
    qRegisterMetaType<ParameterSample>();
}

// QDateTime::currentDateTime() asks the C library for the time zone on every
// call, and the C library reads /etc/localtime again each time: a tenth of
// the panel's whole time at line rate. The offset from UTC is asked for at
// most once a second instead; a change of offset (summer time) shows within
// that second.
QDateTime ReadingStream::wallClockNow()
{
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    if (m_utcOffsetAskedMs < 0 || nowMs - m_utcOffsetAskedMs >= 1000 || nowMs < m_utcOffsetAskedMs) {
        m_utcOffsetSeconds = QDateTime::fromMSecsSinceEpoch(nowMs).offsetFromUtc();
        m_utcOffsetAskedMs = nowMs;
    }
    return QDateTime::fromMSecsSinceEpoch(nowMs, Qt::OffsetFromUTC, m_utcOffsetSeconds);
}

void ReadingStream::feed(const QByteArray &frame)
{
    decode(frame);
    emit frameReceived(frame);
}

void ReadingStream::decode(const QByteArray &frame)
{
    switch (responseType(frame)) {
    case kStatusQuery: {
        StatusSample sample;
        if (!decodeStatus(frame, &sample.values))
            return;
        sample.monotonicMs = monotonicNowMs();
        sample.received = wallClockNow();
        ++m_statusCount;
        emit statusReceived(sample);
        break;
    }
    case kParameterQuery: {
        ParameterSample sample;
        if (!decodeParameters(frame, &sample.setPoints))
            return;
        sample.monotonicMs = monotonicNowMs();
        sample.received = wallClockNow();
        emit parametersReceived(sample);
        break;
    }
    default:
        break;
    }
}

} // namespace dvs

#include "moc_readingstream.cpp"
