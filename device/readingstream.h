// The module's readings as a stream: fed with every response frame the link
// cuts, it decodes each status and parameter frame once and hands the values,
// stamped with their time of arrival, to every consumer (the window, the
// recorder, the trend chart, the command-line tool).
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QMetaType>
#include <QObject>

#include "device/protocol.h"

namespace dvs {

struct StatusSample {
    StatusReadings values {};
    qint64 monotonicMs = 0; // steady clock, for spacing and staleness
    QDateTime received;     // wall clock, at the local offset from UTC, for display and files
};

struct ParameterSample {
    SetPoints setPoints {};
    qint64 monotonicMs = 0;
    QDateTime received;
};

// Milliseconds on a steady clock shared by every stream in the process.
qint64 monotonicNowMs();

class ReadingStream : public QObject
{
    Q_OBJECT

public:
    explicit ReadingStream(QObject *parent = nullptr);

    qint64 statusCount() const { return m_statusCount; }

public slots:
    // One response frame as the link cut it. Frames with a bad header, of
    // another type, or too short for their layout are passed over.
    void feed(const QByteArray &frame);

signals:
    void statusReceived(const dvs::StatusSample &sample);
    void parametersReceived(const dvs::ParameterSample &sample);
    // Every frame fed, whatever its type or state, as the link cut it (the
    // window's hex log shows it). Emitted after the frame's statusReceived or
    // parametersReceived, if it has one: a receiver of this signal sees the
    // frame's readings delivered already, whatever the order of connection.
    void frameReceived(const QByteArray &frame);

private:
    void decode(const QByteArray &frame);
    QDateTime wallClockNow();

    qint64 m_statusCount = 0;
    // The local offset from UTC and when it was last asked for (ms since the epoch).
    int m_utcOffsetSeconds = 0;
    qint64 m_utcOffsetAskedMs = -1;
};

} // namespace dvs

Q_DECLARE_METATYPE(dvs::StatusSample)
Q_DECLARE_METATYPE(dvs::ParameterSample)
