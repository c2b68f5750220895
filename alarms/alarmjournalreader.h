// The alarm journal read back: the day files that AlarmJournal writes,
// their transitions replayed into AlarmSpans, for a review of a time that
// is over. A row that cannot be read is skipped and counted; a file that is
// missing is a day without alarms, one that is not a journal's is refused.
#pragma once

#include <QString>
#include <QStringList>

namespace dvs {

class AlarmSpans;

struct JournalReading {
    int transitions = 0;  // rows handed to the spans
    int badRows = 0;      // rows skipped: too few fields, a time, key, event, level or state not understood
    QStringList problems; // a file refused, or the first bad row of a file: "path: reason" or "path:line: ..."
};

// Replays into `spans` the transitions journalled before `toMs` on the days
// that [fromMs, toMs) covers in `folder`, and on the day either side: a row
// goes into the file of its own local day, which may be another zone's than
// this machine's, and an alarm raised the evening before still shades the
// morning. Rows before `fromMs` are replayed too, so that a span begun
// earlier is open when the interval starts.
JournalReading readAlarmJournal(const QString &folder, qint64 fromMs, qint64 toMs, AlarmSpans *spans);

} // namespace dvs
