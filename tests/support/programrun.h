// A command-line program run to its end as a script runs it: its exit
// status, what it wrote on each stream, and how long it took.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct ProgramRun {
    int exitCode = -1; // -1: it crashed, or did not end within the time
    QString out, err;
    qint64 elapsedMs = 0;
};

ProgramRun runProgram(const QString &program, const QStringList &arguments,
    const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(), int timeoutMs = 60000);

// "exit N", then both streams: for a failing test's message.
QString describe(const ProgramRun &run);
