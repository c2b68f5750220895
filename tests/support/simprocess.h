// dvs-module-sim as the tests run it, a program of its own: on a new
// pseudo-terminal (--pty) with the test's arguments, the device's path read
// from its first line, and everything it printed after that (a line per
// command, then its summary) kept. Stopped with SIGTERM, as a service
// manager stops it.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

class SimProcess
{
public:
    explicit SimProcess(const QStringList &arguments = {});
    ~SimProcess();
    SimProcess(const SimProcess &) = delete;
    SimProcess &operator=(const SimProcess &) = delete;

    // "/dev/pts/N"; empty when it did not start or said nothing.
    QString device() const { return m_device; }
    // All it printed so far.
    QString output();
    // Stops it and returns all it printed.
    QString stop();

private:
    QProcess m_process;
    QString m_device;
    QString m_log;
};
