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

void ReadingStream::feed(const QByteArray &frame)
{
    if (!isValidResponseHeader(frame) || frame.size() <= 6)
        return;
    switch (quint8(frame.at(6))) {
    case kStatusQuery: {
        StatusSample sample;
        if (!decodeStatus(frame, &sample.values))
            return;
        sample.monotonicMs = monotonicNowMs();
        sample.received = QDateTime::currentDateTime();
        ++m_statusCount;
        emit statusReceived(sample);
        break;
    }
    case kParameterQuery: {
        ParameterSample sample;
        if (!decodeParameters(frame, &sample.setPoints))
            return;
        sample.monotonicMs = monotonicNowMs();
        sample.received = QDateTime::currentDateTime();
        emit parametersReceived(sample);
        break;
    }
    default:
        break;
    }
}

} // namespace dvs
