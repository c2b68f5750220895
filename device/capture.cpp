/*
 * Writes and reads the text form of a capture: a format line, comment lines, then one line per
 * read or write with its time in microseconds, its direction and its bytes in hex. captureHeader
 * and captureLine produce lines, and parseCaptureLine checks one line against the time of the
 * record before it. parseCapture applies parseCaptureLine to every line after the format line, and
 * either returns every record or clears them all and gives an error.
 */
#include "device/capture.h"

#include "device/isotime.h"

#include <QList>

namespace dvs {

namespace {

const char kMagic[] = "# dvs-capture 1";

bool isHex(const QByteArray &text)
{
    for (char c : text) {
        // Accepts both cases of hex digits; an empty array passes here and is rejected by the
        // caller.
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

// "12.345678" as microseconds; -1 when it is not that shape.
qint64 parseSeconds(const QByteArray &field)
{
    // "12.5" splits into "12" and "5"; the fraction is padded to "500000", which gives 12500000.
    // Forms like "12.", ".5", more than six decimals, or signs are refused.
    const int dot = field.indexOf('.');
    const QByteArray whole = dot < 0 ? field : field.left(dot);
    const QByteArray fraction = dot < 0 ? QByteArray() : field.mid(dot + 1);
    if (whole.isEmpty() || fraction.size() > 6 || (dot >= 0 && fraction.isEmpty()))
        return -1;
    for (char c : whole + fraction) {
        if (c < '0' || c > '9')
            return -1;
    }
    bool ok = false;
    const qint64 seconds = whole.toLongLong(&ok);
    // The cap on the whole seconds keeps seconds * 1000000 well inside qint64.
    if (!ok || seconds > 1000000000LL)
        return -1;
    const qint64 micros = fraction.isEmpty() ? 0 : fraction.leftJustified(6, '0').toLongLong();
    return seconds * 1000000 + micros;
}

} // namespace

QByteArray captureMagicLine() { return QByteArray(kMagic) + '\n'; }

QByteArray captureHeader(const QString &portName, const QDateTime &start)
{
    return captureMagicLine() + "# port " + portName.toUtf8() + '\n' + "# start " +
        isoTime(start, IsoZone::Offset).toUtf8() + '\n';
}

QByteArray captureLine(const CaptureRecord &record)
{
    // 4807 microseconds becomes "0.004807": the remainder is zero-padded to six digits, the same
    // shape parseSeconds accepts.
    QByteArray line = QByteArray::number(record.micros / 1000000) + '.' +
        QByteArray::number(record.micros % 1000000).rightJustified(6, '0');
    line += record.direction == CaptureDirection::ToModule ? " > " : " < ";
    line += record.bytes.toHex();
    line += '\n';
    return line;
}

// Compared with "\r" stripped, so a capture with CRLF line ends is still recognised.
bool isCaptureMagicLine(const QByteArray &line) { return (line.endsWith('\r') ? line.chopped(1) : line) == kMagic; }

CaptureLine parseCaptureLine(const QByteArray &text, qint64 previousMicros, CaptureRecord *record, QString *what)
{
    const QByteArray line = text.endsWith('\r') ? text.chopped(1) : text;
    if (line.trimmed().isEmpty() || line.startsWith('#'))
        return CaptureLine::Skip;
    const auto bad = [&](const QString &why) {
        *what = why;
        return CaptureLine::Bad;
    };
    // Fields are split on single spaces, so an extra space gives an empty field and a field count
    // that is not 3, and the line is refused.
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() != 3)
        return bad(QStringLiteral("expected \"SECONDS > HEX\" or \"SECONDS < HEX\""));
    record->micros = parseSeconds(fields.at(0));
    if (record->micros < 0)
        return bad(QStringLiteral("\"%1\" is no time in seconds").arg(QString::fromUtf8(fields.at(0))));
    // Equal times are allowed; only a time earlier than the previous record's is refused.
    if (record->micros < previousMicros)
        return bad(QStringLiteral("the time goes back"));
    if (fields.at(1) == ">")
        record->direction = CaptureDirection::ToModule;
    else if (fields.at(1) == "<")
        record->direction = CaptureDirection::FromModule;
    else
        return bad(QStringLiteral("the direction is neither '>' nor '<'"));
    const QByteArray &hex = fields.at(2);
    if (hex.isEmpty() || hex.size() % 2 != 0 || !isHex(hex))
        return bad(QStringLiteral("the bytes are no even count of hexadecimal digits"));
    record->bytes = QByteArray::fromHex(hex);
    return CaptureLine::Record;
}

QString notACapture()
{
    return QStringLiteral("line 1: not a capture (the first line is not \"%1\")").arg(QLatin1String(kMagic));
}

bool parseCapture(const QByteArray &text, QVector<CaptureRecord> *records, QString *error)
{
    const QList<QByteArray> lines = text.split('\n');
    records->clear();
    if (lines.isEmpty() || !isCaptureMagicLine(lines.first())) {
        *error = notACapture();
        return false;
    }
    // Each record is checked against the time of the last good record, starting from 0; comment
    // lines do not move it.
    qint64 last = 0;
    for (int i = 1; i < lines.size(); ++i) {
        CaptureRecord record;
        QString what;
        switch (parseCaptureLine(lines.at(i), last, &record, &what)) {
        case CaptureLine::Skip:
            break;
        case CaptureLine::Bad:
            *error = QStringLiteral("line %1: %2").arg(i + 1).arg(what);
            // Cleared so a failed parse never returns a partial list of records.
            records->clear();
            return false;
        case CaptureLine::Record:
            last = record.micros;
            records->append(record);
            break;
        }
    }
    return true;
}

} // namespace dvs
