// The module's end of a pseudo-terminal pair: the host under test opens
// devicePath() as its serial port, the test plays the module on the master.
#pragma once

#include <QByteArray>
#include <QString>

#include <termios.h>

class PtyModule
{
public:
    PtyModule(); // openpty, raw mode; a slave descriptor stays open for the pair's life
    ~PtyModule();
    PtyModule(const PtyModule &) = delete;
    PtyModule &operator=(const PtyModule &) = delete;

    bool isOpen() const;
    QString devicePath() const; // "/dev/pts/N"
    // The line settings as the host left them on the device.
    termios lineSettings() const;

    // Module to host. Returns once the bytes are readable on the host's side,
    // so that bytes written in one call arrive together.
    void write(const QByteArray &bytes);
    // Module to host, without waiting for the host's side to see the bytes
    // (another reader of the device may take them first).
    void writeNow(const QByteArray &bytes);
    // Processes Qt events until the host has read everything written to it
    // so far; false on time-out.
    bool waitUntilRead(int timeoutMs = 2000);

    // Host to module.
    QByteArray readAvailable();                              // non-blocking
    QByteArray readFor(int milliseconds);                    // processes Qt events meanwhile
    QByteArray readExactly(int count, int timeoutMs = 2000); // fewer on time-out

    // The module vanishes: the master end closes, as when an adapter is unplugged.
    void closeMaster();

private:
    QByteArray readUpTo(int max);
    int pendingForHost() const; // written by the module, not yet read by the host

    int m_master = -1;
    int m_slave = -1;
    QString m_path;
};
