// The module's end of a pseudo-terminal pair as a QIODevice, so that the
// simulator talks to it exactly as to a QSerialPort. The host opens
// devicePath() (/dev/pts/N) as its serial port.
#pragma once

#include <QIODevice>
#include <QString>

class QSocketNotifier;

namespace sim {

class PtyLine : public QIODevice
{
    Q_OBJECT

public:
    explicit PtyLine(QObject *parent = nullptr);
    ~PtyLine() override;

    // openpty in raw mode; false when the system has no pseudo-terminal left.
    bool openPair();
    QString devicePath() const { return m_path; }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    // Blocks until the host has read every byte written, or the time is up;
    // false on time-out. Lets a closing module hand over its last frames.
    bool waitUntilRead(int timeoutMs);
    // Closes the master: the host's port sees the module vanish.
    void close() override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override; // 0 while the line is full

private:
    int m_master = -1;
    int m_slave = -1; // kept open: with no slave open the master reads fail
    QString m_path;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace sim
