// What the programs' command lines share: numbers of seconds, whole numbers
// and switches read the same way, the version line, and the keys of a
// configuration file checked against the options (QSettings takes any key,
// and a misspelt one would leave its option at its default unseen).
#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>

namespace dvs {

// UTF-8, flushed at once (a service's log and a terminal see it in order).
void printText(FILE *stream, const QString &text);
// "NAME VERSION" on standard output; the exit status 0.
int printVersion();

// Seconds as a positive number ("0.2", "1", "3600") at most `maxSeconds`,
// to milliseconds (at least 1).
bool parseSeconds(const QString &text, double maxSeconds, int *ms);
// A whole number from `minimum` to `maximum`.
bool parseWholeNumber(const QString &text, int minimum, int maximum, int *out);
// true, yes, on, 1 / false, no, off, 0 (any case).
bool parseSwitch(const QString &text, bool *out);

// The first key of an INI file that is not among `known` (in any section),
// as "FILE:LINE: unknown key \"KEY\""; empty when every key is known or the
// file cannot be read.
QString unknownIniKey(const QString &path, const QStringList &known);

} // namespace dvs
