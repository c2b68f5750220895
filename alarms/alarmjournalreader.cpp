#include "alarms/alarmjournalreader.h"

#include <QDateTime>
#include <QFile>
#include <QVector>

#include "alarms/alarmjournal.h"
#include "alarms/alarmspans.h"
#include "alarms/alarmtypes.h"
#include "device/regularfile.h"

namespace dvs {

// Named as well: the unity build puts the layer's files into one.
namespace {
namespace journalread {

const char kByteOrderMark[] = "\xEF\xBB\xBF";
enum Column { Time, Key, Caption, Event, Level, Limit, Value, State, User, kColumns };

// The fields of one record, RFC 4180: quoted fields may hold commas, doubled
// quotes and line breaks. False when a quote is left open.
bool splitRecord(const QByteArray &record, QVector<QByteArray> *fields)
{
    fields->clear();
    QByteArray field;
    bool quoted = false;
    for (int i = 0; i < record.size(); ++i) {
        const char c = record.at(i);
        if (quoted) {
            if (c != '"')
                field += c;
            else if (i + 1 < record.size() && record.at(i + 1) == '"')
                field += record.at(++i);
            else
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields->append(field);
            field.clear();
        } else {
            field += c;
        }
    }
    fields->append(field);
    return !quoted;
}

// The enumeration's value whose name the writer gave, by the writer's own names.
template<typename Enum> bool byName(const QByteArray &name, int count, const char *(*nameOf)(Enum), Enum *out)
{
    for (int i = 0; i < count; ++i) {
        if (name == nameOf(Enum(i))) {
            *out = Enum(i);
            return true;
        }
    }
    return false;
}

// -1: a row of no alarm (a command, the limits as a whole, the journal's notice).
int alarmByKey(const QByteArray &key)
{
    for (int i = 0; i < kAlarmCount; ++i) {
        if (key == alarmKey(i))
            return i;
    }
    return -1;
}

enum class Row { Transition, NoAlarm, Bad };

Row parseRow(const QVector<QByteArray> &fields, AlarmTransition *t)
{
    if (fields.size() != kColumns)
        return Row::Bad;
    t->time = QDateTime::fromString(QString::fromLatin1(fields[Time]), Qt::ISODateWithMs);
    if (!t->time.isValid())
        return Row::Bad;
    t->alarm = alarmByKey(fields[Key]);
    if (t->alarm < 0)
        return Row::NoAlarm;
    if (!byName(fields[Event], int(AlarmEvent::ChatterEnded) + 1, eventName, &t->event) ||
        !byName(fields[Level], int(AlarmLevel::NoData) + 1, levelName, &t->level) ||
        !byName(fields[State], int(AlarmState::Shelved) + 1, stateName, &t->state))
        return Row::Bad;
    return Row::Transition;
}

void readDay(const QString &path, qint64 toMs, AlarmSpans *spans, JournalReading *reading)
{
    if (!QFile::exists(path))
        return;
    QFile file;
    QString error;
    // The writer keeps a day within its bound; anything larger is not its file.
    if (!openRegularFile(&file, path, AlarmJournal::kDefaultMaxDayBytes, &error)) {
        reading->problems += QStringLiteral("%1: %2").arg(path, error);
        return;
    }
    QByteArray header = file.readLine();
    if (header.startsWith(kByteOrderMark))
        header.remove(0, int(qstrlen(kByteOrderMark)));
    if (header != AlarmJournal::headerRow()) {
        reading->problems += QStringLiteral("%1: not an alarm journal (its first line differs)").arg(path);
        return;
    }
    QVector<QByteArray> fields;
    int line = 1;
    bool told = false;
    while (!file.atEnd()) {
        QByteArray record = file.readLine();
        const int first = ++line;
        // A quoted field with a line break goes on to the next line; the
        // quotes counted line by line, so that a stray one early in a large
        // file costs one pass, not one per line.
        bool open = record.count('"') % 2 != 0;
        while (open && !file.atEnd()) {
            const QByteArray more = file.readLine();
            open = (more.count('"') % 2 != 0) != open;
            record += more;
            ++line;
        }
        if (record.endsWith('\n'))
            record.chop(1);
        if (record.endsWith('\r'))
            record.chop(1);
        AlarmTransition t;
        const Row row = splitRecord(record, &fields) ? parseRow(fields, &t) : Row::Bad;
        if (row == Row::Bad) {
            ++reading->badRows;
            if (!told)
                reading->problems +=
                    QStringLiteral("%1:%2: a row that is not a journal's, skipped").arg(path).arg(first);
            told = true;
        } else if (row == Row::Transition && t.time.toMSecsSinceEpoch() < toMs) {
            spans->record(t);
            ++reading->transitions;
        }
    }
}

} // namespace journalread
} // namespace

JournalReading readAlarmJournal(const QString &folder, qint64 fromMs, qint64 toMs, AlarmSpans *spans)
{
    JournalReading reading;
    if (toMs <= fromMs)
        return reading;
    const AlarmJournal paths(folder);
    const QDate last = QDateTime::fromMSecsSinceEpoch(toMs - 1).date().addDays(1);
    for (QDate day = QDateTime::fromMSecsSinceEpoch(fromMs).date().addDays(-1); day <= last; day = day.addDays(1))
        journalread::readDay(paths.pathFor(day), toMs, spans, &reading);
    return reading;
}

} // namespace dvs
