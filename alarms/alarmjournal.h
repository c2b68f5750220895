// The alarm journal: every transition of the alarm engine (raised,
// acknowledged, cleared, shelved, limits changed, ...) and every command a
// remote client gave, appended to a CSV file per day in the user's data
// folder. The same shape as the recorder's files (RFC 4180, UTF-8 with a
// byte-order mark, local ISO 8601 time), with the operating-system user.
//
// Rows reach the file and the medium at least once a second: a killed
// program loses at most the last second. A failing write (a full disk) is
// reported once and never stops anything; the rows are tried again later.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>

#include "alarms/alarmengine.h"

namespace dvs {

class AlarmJournal : public QObject
{
    Q_OBJECT

public:
    // ~/.local/share/dvs/journal on Linux (the platform's data location,
    // in a folder "dvs" shared by the programs).
    static QString defaultFolder();

    // A day's file grows to this at most: a chattering alarm is summed up
    // once a minute, but a flood of remote commands or of alarms that each
    // change just below the chatter limit must not fill the disk either.
    static constexpr qint64 kDefaultMaxDayBytes = 64 << 20;

    explicit AlarmJournal(const QString &folder = defaultFolder(), QObject *parent = nullptr);
    // The bound of a day's file; the row that reaches it is a notice
    // ("journal_full", the bound in the limit column) and the day's later
    // rows are dropped.
    void setMaxDayBytes(qint64 bytes) { m_maxDayBytes = bytes; }
    // Writes what is buffered.
    ~AlarmJournal() override;

    // Journals every transition of the engine from now on.
    void watch(const AlarmEngine *engine);

    QString folder() const { return m_folder; }
    // "alarms-2026-12-16.csv" in the folder: the rows of a day (the local
    // date where and when they happened) go into that day's file.
    QString pathFor(const QDate &day) const;
    // The operating-system user written with the rows of the local operator.
    static QString systemUser();

    // The header row (with its line end, without the byte-order mark) and the row of a transition.
    static QByteArray headerRow();
    static QByteArray row(const AlarmTransition &transition);

    // What failed last: the day's file, or the folder that could not be
    // made, and the system's reason alone, for a window to put after words
    // of its own language.
    struct Failure {
        QString path;
        QString reason;
        bool folder = false;
    };
    Failure lastFailure() const { return m_failure; }

public slots:
    void record(const dvs::AlarmTransition &transition);
    // A command that came from elsewhere than the window (a remote client):
    // `command` as it was asked ("set laser 120"), `outcome` ("done",
    // "refused: ..."), `by` the client.
    void recordCommand(const QString &by, const QString &command, const QString &outcome);
    // Writes and syncs what is buffered now.
    void flush();

signals:
    // Writing failed; said once until writing works again. `reason` names
    // the file (or folder) and the system's reason, for a log.
    void failed(const QString &reason);
    // Rows up to here are on the medium (for tests and status displays).
    void synced(qint64 rows);
    // The day's file reached its bound: the rest of the day's rows are dropped.
    void full(const QString &path, qint64 maxBytes);

private:
    void append(const QDateTime &time, const QByteArray &row);
    bool openFor(const QDate &day);
    bool writeOut(const QByteArray &bytes);
    void fail(const QString &reason);

    QString m_folder;
    QFile m_file;
    QString m_error; // why the last open, write or sync failed: the system's reason
    Failure m_failure;
    QDate m_day; // of the open file
    QByteArray m_buffer;
    QDate m_bufferDay;
    QTimer m_flushTimer;
    qint64 m_rows = 0;    // handed in
    qint64 m_written = 0; // of those, on the medium
    qint64 m_bufferedRows = 0;
    bool m_failing = false;
    qint64 m_maxDayBytes = kDefaultMaxDayBytes;
    QDate m_sizedDay;      // the day m_dayBytes counts
    qint64 m_dayBytes = 0; // that day's file as it will be, with what is buffered
    bool m_dayFull = false;
};

} // namespace dvs
