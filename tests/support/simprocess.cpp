/*
 * Starts the simulator on a pseudo-terminal, waits for its first output line and takes that line
 * as the device path; later output is gathered by output(), and stop() sends SIGTERM, kills after
 * five seconds and collects the rest.
 */
#include "tests/support/simprocess.h"

SimProcess::SimProcess(const QStringList &arguments)
{
    m_process.start(QStringLiteral(DVS_SIM_PROGRAM), QStringList {QStringLiteral("--pty")} + arguments);
    if (!m_process.waitForStarted(5000))
        return;
    // Either wait failing leaves device() empty.
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(5000))
            return;
    }
    m_device = QString::fromLocal8Bit(m_process.readLine()).trimmed();
}

SimProcess::~SimProcess() { stop(); }

QString SimProcess::output()
{
    m_log += QString::fromLocal8Bit(m_process.readAll());
    return m_log;
}

QString SimProcess::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(1000);
    }
    return output();
}
