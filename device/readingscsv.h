// The nineteen readings as CSV: the one writer of the recorder's files and of
// dvs-ctl's --csv. A time column, then a column per reading in the table's
// order, each value with its reading's decimals and '.' whatever the locale;
// fields quoted as RFC 4180 has it. Callers choose the column names, the
// time's zone and the line end that their readers expect.
#pragma once

#include <QByteArray>
#include <QString>

#include "device/isotime.h"
#include "device/readingstream.h"

namespace dvs {

struct CsvStyle {
    enum Columns {
        Keys,    // "laser_current_mA": ASCII, for scripts
        Captions // "Unl激光器电流(ma)": caption and unit in the window's language, for people
    };
    Columns columns;
    IsoZone zone;        // the time of reception in UTC, or as received with its offset
    const char *lineEnd; // "\r\n" as RFC 4180 has it, or "\n"
};

// A text as a field, RFC 4180: a field with a comma, a quote or a line break
// goes in quotes, its quotes doubled. A text that a spreadsheet would take for
// a formula (starting with '=', '+', '-', '@', a tab or a carriage return)
// gets a leading "'", so that it opens as the text it is. Numbers we format
// ourselves do not pass through here and stay numbers.
QByteArray csvField(const QString &text);

QByteArray csvHeader(const CsvStyle &style, const QString &timeColumn);
QByteArray csvRow(const CsvStyle &style, const StatusSample &sample);

} // namespace dvs
