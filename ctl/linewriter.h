// Lines of text to a file or standard output, flushed at least once a second
// and at once when the last flush is a second old: a slow stream shows each
// line as it comes, a fast one costs about one write a second.
#pragma once

#include "ctl/failure.h"

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTimer>

namespace ctl {

class LineWriter : public QObject
{
    Q_OBJECT

public:
    static constexpr int kFlushIntervalMs = 1000;

    explicit LineWriter(QObject *parent = nullptr);
    ~LineWriter() override;

    // "-" is standard output. False, with errorString(), when it cannot be opened.
    bool open(const QString &path);
    QString errorString() const { return m_file.errorString(); }
    // False once a write has failed (a full disk, a closed pipe).
    bool write(const QString &text);
    bool flush();

private:
    QFile m_file;
    QTimer m_flushTimer;
    QElapsedTimer m_sinceFlush;
    bool m_ok = true;
};

// A command's result to standard output, written and flushed at once. A
// write that fails (a full disk, /dev/full) is told on standard error and
// ends the command with 74: a script must not take lost output for success.
// Returns the exit status.
int printResult(const QString &text);

} // namespace ctl
