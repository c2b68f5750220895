// Writes to the line no faster than a real 115200 baud 8N1 line carries
// bytes (11,520 bytes/s). Each unit goes out in one write once the line time
// of the units before it has passed, so what the host receives per read is
// what the unit boundaries say.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QQueue>
#include <QTimer>
#include <QVector>

#include "device/linesettings.h"

class QIODevice;

namespace sim {

struct WriteUnit {
    QByteArray bytes;
    int pauseBeforeMs = 0;        // extra idle line time before this unit
    QVector<quint8> framesEnding; // response types of the frames whose last byte is here
};

class PacedWriter : public QObject
{
    Q_OBJECT

public:
    static constexpr double kBytesPerSecond = dvs::kLineBytesPerSecond;

    explicit PacedWriter(QIODevice *line, QObject *parent = nullptr);

    void enqueue(const WriteUnit &unit);
    bool isIdle() const { return m_queue.isEmpty(); }
    qint64 bytesWritten() const { return m_bytesWritten; }
    // Frames of this response type whose last byte has been written.
    int framesWritten(quint8 type) const { return m_framesWritten.value(type); }

    // How long, in all, units waited beyond the line's pace because the
    // writer came late (a busy machine), past what it catches up.
    double lateMs() const { return m_lateMs; }

signals:
    // The queue ran empty; a slot may enqueue more at once.
    void idle();
    // A write went out: its bytes, when (ms on the writer's own clock) and
    // lateMs() at that moment.
    void wrote(qint64 bytes, double atMs, double lateMs);

private:
    void writeDue();
    double nowMs() const { return m_clock.nsecsElapsed() / 1e6; }

    QIODevice *m_line;
    QQueue<WriteUnit> m_queue;
    QElapsedTimer m_clock;
    QTimer m_timer;
    double m_lineFreeAtMs = 0;   // when the bytes written so far have left the line
    double m_waitingSinceMs = 0; // when the unit at the head of the queue was there to write
    double m_lateMs = 0;
    qint64 m_bytesWritten = 0;
    QHash<quint8, int> m_framesWritten;
};

} // namespace sim
