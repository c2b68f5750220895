// A capture: the bytes between host and module in both directions, each read
// and each write with its time, as lines of text (docs/capture.md):
//
//     # dvs-capture 1
//     # port pts/3
//     # start 2026-12-16T10:11:12.345+01:00
//     0.000000 > 55aaffffff021b0000ab65
//     0.004807 < aa55ffffff2a1b...
//
// Seconds since the start with microseconds, '>' host to module or '<' module
// to host, and the bytes in lowercase hexadecimal. Pure code over text.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVector>

namespace dvs {

enum class CaptureDirection { ToModule, FromModule };

struct CaptureRecord {
    qint64 micros = 0; // since the capture's start
    CaptureDirection direction = CaptureDirection::FromModule;
    QByteArray bytes; // one read or one write, never empty
};

// The format's first line, with its line end.
QByteArray captureMagicLine();
// The lines that open a capture: the format, the port and the wall-clock start.
QByteArray captureHeader(const QString &portName, const QDateTime &start);
// One record as a line, with its line end.
QByteArray captureLine(const CaptureRecord &record);

// Reads a whole capture. False, with *error naming the line and what is
// wrong, when the text is not one: no format line, a line that does not
// parse, an odd or empty hex field, a time that goes back.
bool parseCapture(const QByteArray &text, QVector<CaptureRecord> *records, QString *error);

// The pieces of parseCapture(), for a capture read a line at a time.
bool isCaptureMagicLine(const QByteArray &line); // with or without its "\r"
QString notACapture();                           // the error of a first line that is not the format's
enum class CaptureLine { Record, Skip, Bad };
// One line after the first, without its "\n": a record (in *record), a
// comment or empty line to skip, or a bad line (*what says why).
CaptureLine parseCaptureLine(const QByteArray &line, qint64 previousMicros, CaptureRecord *record, QString *what);

} // namespace dvs
