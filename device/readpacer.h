// Reads a flooding line at most once an interval. At the line's full rate a
// frame arrives every 4.6 ms and each one would wake the program on its own,
// which on a small machine costs more than the frame's work. The pacer holds
// the device's read notification back for the interval after each read that
// brought bytes: what arrives meanwhile waits in the kernel's queue and is
// read in one go. Only the line is paced: the operator's input, timers and
// writes are handled as soon as they come, and a byte after a quiet interval
// is read at once. A notification that brought no bytes (an error, the far
// end gone) does not start a pause, so a lost device is noticed as quickly
// as without the pacer.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class QIODevice;
class QSocketNotifier;

namespace dvs {

class ReadPacer : public QObject
{
    Q_OBJECT

public:
    explicit ReadPacer(int intervalMs, QObject *parent = nullptr);

    int intervalMs() const { return m_intervalMs; }
    // Paces the read notifier of an open device (a QSerialPort's or a
    // socket's, which the device keeps among its descendants); none found,
    // the device reads as before.
    void watch(QIODevice *device);
    bool isWatching() const { return !m_notifier.isNull(); }
    // Pauses begun so far, for the benchmarks and tests.
    qint64 heldBack() const { return m_heldBack; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void resume();

    int m_intervalMs;
    QPointer<QSocketNotifier> m_notifier;
    QPointer<QIODevice> m_device;
    bool m_bytesCame = false;
    bool m_forwarding = false;
    QTimer m_resume;
    qint64 m_heldBack = 0;
};

} // namespace dvs
