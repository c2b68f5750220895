/*
 * Runs a program to completion with a given environment and collects its exit code, both output
 * streams as UTF-8, and the elapsed time. On a time-out or a failure to start, the process is
 * killed and an empty run with exit code -1 is returned; a crash also gives -1.
 */
#include "tests/support/programrun.h"

#include <QElapsedTimer>
#include <QProcess>

ProgramRun runProgram(
    const QString &program, const QStringList &arguments, const QProcessEnvironment &environment, int timeoutMs)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    ProgramRun run;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // Waits after the kill so the process has ended before QProcess is destroyed.
        process.waitForFinished();
        return run;
    }
    run.elapsedMs = clock.elapsed();
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QString describe(const ProgramRun &run)
{
    return QStringLiteral("exit %1\nstdout:\n%2\nstderr:\n%3").arg(run.exitCode).arg(run.out, run.err);
}
