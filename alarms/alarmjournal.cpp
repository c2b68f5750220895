/*
 * Buffers alarm transitions and remote commands as CSV rows and writes them to one file per local
 * day. record and recordCommand build a row and pass it to append. append keeps the buffer to a
 * single day, counts the day's file size against m_maxDayBytes and arms a single-shot timer. flush
 * later opens the day's file through openFor, appends with writeOut and syncs to the medium. On
 * failure it reports once through fail and rearms the timer, so the same buffer is tried again.
 */
#include "alarms/alarmjournal.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cmath>

#include "device/filesync.h"
#include "device/isotime.h"
#include "device/readingscsv.h"
#include "device/readingtable.h"

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

namespace dvs {

namespace {

// Rows kept while the disk refuses them; beyond this the oldest go.
const int kMaxBufferBytes = 1 << 20;
// Written once at the head of each new file, before the header row.
const char kByteOrderMark[] = "\xEF\xBB\xBF";

QByteArray number(double value, int decimals = -1)
{
    // A NaN becomes an empty field.
    if (std::isnan(value))
        return {};
    // Without a count of decimals plainNumber is used; with one, fixed notation at that many
    // decimals.
    return decimals < 0 ? plainNumber(value).toLatin1() : QByteArray::number(value, 'f', decimals);
}

} // namespace

QString AlarmJournal::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/dvs/journal");
}

AlarmJournal::AlarmJournal(const QString &folder, QObject *parent)
    : QObject(parent)
    , m_folder(folder)
{
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(kFileFlushIntervalMs);
    connect(&m_flushTimer, &QTimer::timeout, this, &AlarmJournal::flush);
}

AlarmJournal::~AlarmJournal() { flush(); }

void AlarmJournal::watch(const AlarmEngine *engine)
{
    connect(engine, &AlarmEngine::transition, this, &AlarmJournal::record);
}

QString AlarmJournal::pathFor(const QDate &day) const
{
    return m_folder + QStringLiteral("/alarms-%1.csv").arg(day.toString(QStringLiteral("yyyy-MM-dd")));
}

QString AlarmJournal::systemUser()
{
#ifdef Q_OS_UNIX
    // The effective user's account name comes first, then the environment variables, and "?" when
    // none of them is set.
    if (const passwd *entry = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(entry->pw_name);
#endif
    for (const char *name : {"USER", "USERNAME", "LOGNAME"}) {
        const QString user = qEnvironmentVariable(name);
        if (!user.isEmpty())
            return user;
    }
    return QStringLiteral("?");
}

QByteArray AlarmJournal::headerRow() { return "time,key,caption,event,level,limit,value,state,user\r\n"; }

QByteArray AlarmJournal::row(const AlarmTransition &t)
{
    // Readings are written with their own decimals; other alarms with one decimal.
    const bool reading = t.alarm >= 0 && t.alarm < kStatusFieldCount;
    QByteArray line = isoTime(t.time, IsoZone::Offset).toLatin1();
    line += ',';
    line += alarmKey(t.alarm);
    line += ',';
    line += csvField(alarmCaption(t.alarm));
    line += ',';
    line += eventName(t.event);
    line += ',';
    line += levelName(t.level);
    line += ',';
    line += number(t.limit);
    line += ',';
    const bool chatter = isChatterEvent(t.event);
    // A chattering alarm's row counts its changes of the minute instead of a value.
    line += chatter ? QByteArray::number(t.changes) : number(t.value, reading ? kReadings[t.alarm].decimals : 1);
    line += ',';
    // Events of the limits as a whole (alarm -1) leave the state column empty.
    if (t.alarm >= 0)
        line += stateName(t.state);
    line += ',';
    // An empty `by` means the local operator, written as the system user.
    line += csvField(t.by.isEmpty() ? systemUser() : t.by);
    return line + "\r\n";
}

void AlarmJournal::record(const AlarmTransition &transition) { append(transition.time, row(transition)); }

void AlarmJournal::recordCommand(const QString &by, const QString &command, const QString &outcome)
{
    const QDateTime now = QDateTime::currentDateTime();
    // Command rows put the command text in the caption column, "command" in the key and event
    // columns, the outcome in the value column and the client in the user column.
    QByteArray line = isoTime(now, IsoZone::Offset).toLatin1() + ",command," + csvField(command) + ",command,,," +
        csvField(outcome) + ",," + csvField(by) + "\r\n";
    append(now, line);
}

void AlarmJournal::append(const QDateTime &time, const QByteArray &row)
{
    const QDate day = time.date();
    // A row of a new day flushes the old day's rows first, into their own file.
    if (day != m_bufferDay && !m_buffer.isEmpty())
        flush(); // each day's rows into that day's file
    // The buffer still holds the old day only when that flush failed.
    if (!m_buffer.isEmpty() && day != m_bufferDay) {
        // The old day's rows could not be written: they go, rather than into the wrong file.
        m_buffer.clear();
        m_bufferedRows = 0;
    }
    m_bufferDay = day;
    // The day's size is worked out once per day: the existing file's size, or else what the mark
    // and header row will take.
    if (day != m_sizedDay) {
        m_sizedDay = day;
        const QFileInfo file(pathFor(day));
        m_dayBytes = file.exists() ? file.size() : headerRow().size() + qstrlen(kByteOrderMark);
        m_dayFull = false;
    }
    // After the notice, the day's later rows are dropped and not counted.
    if (m_dayFull)
        return;
    QByteArray taken = row;
    // The notice row takes less than this: it always fits.
    const qint64 noticeRoom = 256;
    // A row that would leave less than 256 bytes under the bound is replaced by the notice. The
    // notice carries the bound in the limit column and the user cut to 64 characters.
    if (m_dayBytes + row.size() + noticeRoom > m_maxDayBytes) {
        m_dayFull = true;
        taken = isoTime(time, IsoZone::Offset).toLatin1() + ",journal,,journal_full,," +
            QByteArray::number(m_maxDayBytes) + ",,," + csvField(systemUser().left(64)) + "\r\n";
        emit full(pathFor(day), m_maxDayBytes);
    }
    m_dayBytes += taken.size();
    // Past the cap, everything buffered is dropped before the new row goes in.
    if (m_buffer.size() + taken.size() > kMaxBufferBytes) {
        m_buffer.clear();
        m_bufferedRows = 0;
    }
    m_buffer += taken;
    ++m_bufferedRows;
    ++m_rows;
    // The single-shot timer starts with the first buffered row, so no row waits longer than one
    // interval.
    if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

void AlarmJournal::flush()
{
    // Stopping the timer keeps a timed flush from following an explicit one.
    m_flushTimer.stop();
    if (m_buffer.isEmpty())
        return;
    if (!openFor(m_bufferDay) || !writeOut(m_buffer)) {
        fail(m_error);
    } else if (!syncToMedium(m_file, &m_error)) {
        fail(m_error);
    } else {
        // Success clears the failing flag, so the next failure is reported again.
        m_written += m_bufferedRows;
        m_buffer.clear();
        m_bufferedRows = 0;
        m_failing = false;
        emit synced(m_written);
        return;
    }
    // Tried again a second later; a disk with room again takes them then.
    m_flushTimer.start();
}

bool AlarmJournal::openFor(const QDate &day)
{
    // Rows for the day of the open file reuse it.
    if (m_file.isOpen() && m_day == day)
        return true;
    m_file.close();
    m_day = day;
    m_file.setFileName(pathFor(day));
    // The folder flag is cleared here, so fail names the file unless making the folder fails.
    m_failure.folder = false;
    if (!makeFolder(m_folder, &m_error)) {
        m_failure.folder = true;
        return false;
    }
    // Unbuffered: every write reaches the OS, and its error comes back at once.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        m_error = m_file.errorString();
        return false;
    }
    // An empty file gets the mark and header row before any row.
    if (m_file.size() == 0 && !writeOut(QByteArray(kByteOrderMark) + headerRow())) {
        m_file.remove(); // no file without its header
        return false;
    }
    return true;
}

bool AlarmJournal::writeOut(const QByteArray &bytes)
{
    // Appends at the file's current size.
    if (appendWhole(m_file, bytes, m_file.size(), &m_error))
        return true;
    // Closing forces openFor to open the file again on the next try.
    m_file.close(); // opened again (and checked) at the next try
    return false;
}

void AlarmJournal::fail(const QString &reason)
{
    // One report per run of failures, until a flush succeeds.
    if (m_failing)
        return;
    m_failing = true;
    m_failure.path = m_failure.folder ? m_folder : m_file.fileName();
    m_failure.reason = reason;
    const QString file = QDir::toNativeSeparators(m_file.fileName());
    emit failed(m_failure.folder ? QStringLiteral("%1: cannot create the folder %2: %3")
                                       .arg(file, QDir::toNativeSeparators(m_folder), reason)
                                 : QStringLiteral("%1: %2").arg(file, reason));
}

} // namespace dvs

#include "moc_alarmjournal.cpp"
