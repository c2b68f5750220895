// The module's end of the link's in-memory transport: tests of the window
// play the module here without a pseudo-terminal. What the host writes is
// here at once (a click's command can be checked as soon as the click
// returns); what the module writes reaches the host from the event loop, as
// from a device.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace dvs {
class MemoryTransport;
}

class MemoryModule
{
public:
    MemoryModule();
    ~MemoryModule();
    MemoryModule(const MemoryModule &) = delete;
    MemoryModule &operator=(const MemoryModule &) = delete;

    // The transport to hand to the link (CmdServer::setTransport), once; the
    // link owns it from then on.
    dvs::MemoryTransport *takeTransport();
    // A file standing for the device in the port list (which lists paths
    // that exist); it goes when the module does.
    QString devicePath() const { return m_path; }

    // Module to host. Returns once the host has read the bytes, so that
    // bytes written in one call arrive together and separate calls apart.
    void write(const QByteArray &bytes);
    // Module to host, read by the host at its next turn of the event loop.
    void writeNow(const QByteArray &bytes);
    // Processes Qt events until the host has read everything written to it.
    bool waitUntilRead(int timeoutMs = 5000);

    // Host to module: what the host has written and the module not yet read.
    QByteArray readAvailable();
    // Waits until `count` bytes have come; fewer on time-out.
    QByteArray readExactly(int count, int timeoutMs = 5000);

    // The module goes away, as an unplugged adapter does: the host's end
    // closes (the link reports the loss) and its file goes.
    void closeMaster();

private:
    QTemporaryDir m_dir;
    QString m_path;
    dvs::MemoryTransport *m_line;
    bool m_taken = false;
};
