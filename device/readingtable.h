// What each of the nineteen readings of a status frame is called, in which
// unit it is printed and to how many decimals: the one place that names them
// for the window, the recorder, the trend chart and the command-line tool.
#pragma once

#include <QString>

#include "device/protocol.h"

namespace dvs {

struct ReadingInfo {
    StatusField field;
    const char *key;     // ASCII, fit for a CSV column or a JSON key; ends in the unit
    const char *caption; // as the window's caption label reads, without its colon (UTF-8)
    const char *englishCaption;
    const char *unit; // as the window prints it after the number (UTF-8)
    int decimals;     // digits after the point that a raw word can carry
};

// In the order of the fields' offsets in a status frame, which is also the
// order in which the window updates its labels.
extern const ReadingInfo kReadings[kStatusFieldCount];

const ReadingInfo &readingInfo(StatusField field);

// The caption and the unit in the window's language, for column heads and
// curve names: the table's own (Chinese) passed through translate() in
// context "dvs::Readings", so that a catalogue can put another language there.
QString readingCaption(const ReadingInfo &info);
QString readingUnit(const ReadingInfo &info);

// The number as the window shows it: QString::arg(double) defaults, so the
// shortest form ("25.3", "25", "-100.01"), '.' whatever the locale.
QString displayNumber(double value);
// The number with every digit that it holds and no exponent ("1234567.5",
// "0.00001234567"), '.' whatever the locale: for readers that parse it.
QString plainNumber(double value);
// The number with exactly the reading's decimals ("25.30" for two), '.'
// whatever the locale: for files, where every row has the same shape.
QString fixedNumber(const ReadingInfo &info, double value);

} // namespace dvs
