// Plays the module's side of a capture into a device: each record from the
// module is written at its time, scaled by the speed, in one write as it was
// read; what the host sends is read and dropped. The clock starts at the
// first bytes from the host when the capture begins with the host's command
// (so no answer comes before its question), else at start().
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QVector>

#include <functional>

#include "device/capture.h"

class QIODevice;

namespace dvs {

class CapturePlayer : public QObject
{
    Q_OBJECT

public:
    // Hands out the next record; false when there is none.
    using Source = std::function<bool(CaptureRecord *)>;

    CapturePlayer(
        const QVector<CaptureRecord> &records, QIODevice *line, double speed = 1.0, QObject *parent = nullptr);
    // Records taken from the source as they come due, a file's read as a
    // stream: the player holds one record at a time.
    CapturePlayer(Source source, QIODevice *line, double speed = 1.0, QObject *parent = nullptr);

    void start();
    void stop();
    bool isFinished() const { return !m_hasNext && m_pending.isEmpty(); }
    int recordsPlayed() const { return m_played; }
    qint64 bytesPlayed() const { return m_bytes; }

signals:
    // The last record from the module has been written.
    void finished();

private:
    void onHostBytes();
    void startClock();
    void playDue();
    void scheduleNext();
    bool flushPending();
    void advance();

    Source m_source;
    QIODevice *m_line;
    double m_speed;
    CaptureRecord m_next; // the next record to look at, while m_hasNext
    bool m_hasNext = false;
    qint64 m_firstUs = 0;  // the first record's time
    qint64 m_originUs = 0; // the capture's time at which the clock started
    QByteArray m_pending;  // written in part: the line was full
    QElapsedTimer m_clock;
    QTimer m_timer;
    bool m_running = false;
    int m_played = 0;
    qint64 m_bytes = 0;
};

} // namespace dvs
