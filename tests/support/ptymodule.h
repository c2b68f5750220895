// The module's end of a pseudo-terminal pair: the host under test opens
// devicePath() as its serial port, the test plays the module on the master.
#pragma once

#include <QByteArray>
#include <QString>

class PtyModule
{
public:
    PtyModule();  // openpty, raw mode; a slave descriptor stays open for the pair's life
    ~PtyModule();
    PtyModule(const PtyModule &) = delete;
    PtyModule &operator=(const PtyModule &) = delete;

    bool isOpen() const;
    QString devicePath() const; // "/dev/pts/N"

    // Module to host; waits while the line is full.
    void write(const QByteArray &bytes);
    // Processes Qt events until the host has read everything written to it
    // so far; false on time-out.
    bool waitUntilRead(int timeoutMs = 2000);

    // Host to module.
    QByteArray readAvailable(); // non-blocking
    QByteArray readFor(int milliseconds); // processes Qt events meanwhile
    QByteArray readExactly(int count, int timeoutMs = 2000); // fewer on time-out

    // The module vanishes: the master end closes, as when an adapter is unplugged.
    void closeMaster();

private:
    QByteArray readUpTo(int max);

    int m_master = -1;
    int m_slave = -1;
    QString m_path;
};
