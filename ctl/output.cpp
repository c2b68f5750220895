/*
 * Turns status readings, parameter answers and serial port descriptions into the text dvs-ctl
 * prints: aligned human lines, one compact JSON object a line, or CSV rows. Every format walks the
 * reading table, so each reading's caption, key, unit and decimals come from one place. Times are
 * written in UTC, and JSON numbers are rounded through the same fixed-decimal text that the human
 * lines show.
 */
#include "ctl/output.h"

#include "device/devicenames.h"
#include "device/portaccess.h"
#include "device/readingscsv.h"
#include "device/readingtable.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace ctl {

namespace {

// The value as the reading's decimals give it: the JSON number is written
// from this, so 25.3 does not come out as 25.300000000000001.
double rounded(const dvs::ReadingInfo &info, double value) { return dvs::fixedNumber(info, value).toDouble(); }

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString orDash(const QString &text) { return text.isEmpty() ? QStringLiteral("-") : text; }

// In UTC: no ambiguity when the clock goes back in autumn.
const dvs::CsvStyle kCsvStyle {dvs::CsvStyle::Keys, dvs::IsoZone::Utc, "\n"};

QString receivedTime(const QDateTime &time) { return dvs::isoTime(time, dvs::IsoZone::Utc); }

} // namespace

QString humanStatus(const dvs::StatusSample &sample)
{
    // The caption column is as wide as the longest English caption. If the longest caption had 20
    // characters, a 6-character caption would be padded with 14 spaces, so every value starts in
    // the same column.
    int width = 0;
    for (const dvs::ReadingInfo &info : dvs::kReadings)
        width = qMax(width, int(qstrlen(info.englishCaption)));
    QString text;
    for (const dvs::ReadingInfo &info : dvs::kReadings) {
        // Values are right-justified to 8 characters so the decimal points of same-width numbers
        // line up; a value longer than 8 characters is not cut.
        text += QStringLiteral("%1 %2 %3\n")
                    .arg(QString::fromUtf8(info.englishCaption).leftJustified(width),
                        dvs::fixedNumber(info, sample.values[int(info.field)]).rightJustified(8),
                        QString::fromUtf8(info.unit));
    }
    return text;
}

QString humanStatusBlock(const dvs::StatusSample &sample)
{
    // The blank line at the end keeps one watch reading's block apart from the next.
    return receivedTime(sample.received) + QLatin1Char('\n') + humanStatus(sample) + QLatin1Char('\n');
}

QString jsonStatus(const dvs::StatusSample &sample)
{
    // "received" goes in first; each reading's key is then added with its value rounded to the
    // reading's decimals.
    QJsonObject object {{QStringLiteral("received"), receivedTime(sample.received)}};
    for (const dvs::ReadingInfo &info : dvs::kReadings)
        object.insert(QString::fromLatin1(info.key), rounded(info, sample.values[int(info.field)]));
    return compact(object) + QLatin1Char('\n');
}

QString parameterKey(dvs::Device device) { return dvs::deviceName(device) + QLatin1String("_setpoint_mA"); }

QString humanParameters(const dvs::ParameterSample &sample)
{
    QString text;
    // Device names are padded to 5 characters so the set-points form a column; the index i is cast
    // to dvs::Device, so the array follows the Device order.
    for (int i = 0; i < dvs::kDeviceCount; ++i)
        text +=
            QStringLiteral("%1 %2\n").arg(dvs::deviceName(dvs::Device(i)).leftJustified(5)).arg(sample.setPoints[i]);
    return text;
}

QString jsonParameters(const dvs::ParameterSample &sample)
{
    QJsonObject object {{QStringLiteral("received"), receivedTime(sample.received)}};
    for (int i = 0; i < dvs::kDeviceCount; ++i)
        object.insert(parameterKey(dvs::Device(i)), int(sample.setPoints[i]));
    return compact(object) + QLatin1Char('\n');
}

QString csvHeader() { return QString::fromUtf8(dvs::csvHeader(kCsvStyle, QStringLiteral("received"))); }

QString csvRow(const dvs::StatusSample &sample) { return QString::fromUtf8(dvs::csvRow(kCsvStyle, sample)); }

PortRow portRow(const QSerialPortInfo &info)
{
    // The VID:PID text comes from dvs::vidPid rather than from QSerialPortInfo directly.
    return {info.portName(), info.description(), info.manufacturer(), dvs::vidPid(info), info.serialNumber()};
}

QString humanPort(const PortRow &row)
{
    // The human line puts "-" in place of any empty field except the name, so a tab-separated row
    // always has five non-empty columns.
    return QStringList {row.name, orDash(row.description), orDash(row.manufacturer), orDash(row.vidPid),
               orDash(row.serialNumber)}
               .join(QLatin1Char('\t')) +
        QLatin1Char('\n');
}

QString jsonPort(const PortRow &row)
{
    // The JSON keeps empty strings as they are; only the human form replaces them with "-".
    return compact(QJsonObject {{QStringLiteral("name"), row.name}, {QStringLiteral("description"), row.description},
               {QStringLiteral("manufacturer"), row.manufacturer}, {QStringLiteral("vid_pid"), row.vidPid},
               {QStringLiteral("serial_number"), row.serialNumber}}) +
        QLatin1Char('\n');
}

} // namespace ctl
