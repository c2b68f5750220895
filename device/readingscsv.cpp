/*
 * Writes the reading table as CSV. csvHeader names a time column and then one column per kReadings
 * entry. csvRow writes a sample's values in that same order, so header and rows always line up.
 * csvField escapes free text only.
 */
#include "device/readingscsv.h"

#include "device/readingtable.h"

namespace dvs {

QByteArray csvField(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    // A spreadsheet would run it as a formula: a leading quote makes it text.
    if (!bytes.isEmpty() && QByteArray("=+-@\t\r").contains(bytes.front()))
        bytes.prepend('\'');
    // The quoting runs after the formula guard, so "=a,b" becomes "'=a,b" in quotes, with any
    // inner quotes doubled.
    if (bytes.contains(',') || bytes.contains('"') || bytes.contains('\n') || bytes.contains('\r'))
        bytes = '"' + bytes.replace('"', "\"\"") + '"';
    return bytes;
}

QByteArray csvHeader(const CsvStyle &style, const QString &timeColumn)
{
    QByteArray header = csvField(timeColumn);
    for (const ReadingInfo &info : kReadings) {
        header += ',';
        // Keys go out as they are. Captions pass through csvField, since a translation may hold a
        // comma or a quote.
        header += style.columns == CsvStyle::Keys
            ? QByteArray(info.key)
            : csvField(readingCaption(info) + QLatin1Char('(') + readingUnit(info) + QLatin1Char(')'));
    }
    return header + style.lineEnd;
}

QByteArray csvRow(const CsvStyle &style, const StatusSample &sample)
{
    QByteArray line = isoTime(sample.received, style.zone).toLatin1();
    line.reserve(200);
    for (const ReadingInfo &info : kReadings) {
        line += ',';
        line += QByteArray::number(sample.values[size_t(info.field)], 'f', info.decimals);
    }
    return line + style.lineEnd;
}

} // namespace dvs
