// A real serial device server for tests: Debian's ser2net serving a serial
// device (a pseudo-terminal) as raw TCP on a free loopback port.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class Ser2NetServer
{
public:
    explicit Ser2NetServer(const QString &devicePath);
    ~Ser2NetServer();
    Ser2NetServer(const Ser2NetServer &) = delete;
    Ser2NetServer &operator=(const Ser2NetServer &) = delete;

    static bool isInstalled();
    // Starts it (on a new free port the first time, on the same port again
    // after stop()) and waits until it listens; false with log() on failure.
    bool start();
    void stop(); // the server goes away, and with it any connection
    quint16 port() const { return m_port; }
    QString portName() const; // "tcp://127.0.0.1:PORT"
    QString log() const { return m_log; }

private:
    bool startOn(quint16 port);

    QString m_device;
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_log;
};

// A loopback port that nothing listens on at the moment of asking.
quint16 freeLoopbackPort();
// Whether something listens on the loopback port (read from /proc/net/tcp).
bool isListening(quint16 port);
