/*
 * Shared command-line helpers that parse seconds, bounded whole numbers and switches, print UTF-8
 * text, and scan an INI file for the first key not in a list. Each parser writes its out-parameter
 * only on success.
 */
#include "console/programoptions.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>

namespace dvs {

void printText(FILE *stream, const QString &text)
{
    std::fputs(text.toUtf8().constData(), stream);
    std::fflush(stream);
}

int printVersion()
{
    printText(stdout,
        QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(), QCoreApplication::applicationVersion()));
    return 0;
}

bool parseSeconds(const QString &text, double maxSeconds, int *ms)
{
    bool ok = false;
    // The C locale makes "0.2" parse the same in every user locale; a comma decimal is refused.
    const double seconds = QLocale::c().toDouble(text, &ok);
    // !(seconds > 0) also refuses NaN. Example: "0.0004" gives 0.4 ms, which rounds to 0 and is
    // raised to 1 by qMax.
    if (!ok || !(seconds > 0) || seconds > maxSeconds)
        return false;
    *ms = qMax(1, qRound(seconds * 1000));
    return true;
}

bool parseWholeNumber(const QString &text, int minimum, int maximum, int *out)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < minimum || n > maximum)
        return false;
    *out = n;
    return true;
}

bool parseSwitch(const QString &text, bool *out)
{
    // Surrounding spaces and case are ignored, so " ON " counts as true.
    const QString t = text.trimmed().toLower();
    for (const char *yes : {"true", "yes", "on", "1"}) {
        if (t == QLatin1String(yes)) {
            *out = true;
            return true;
        }
    }
    for (const char *no : {"false", "no", "off", "0"}) {
        if (t == QLatin1String(no)) {
            *out = false;
            return true;
        }
    }
    return false;
}

QString unknownIniKey(const QString &path, const QStringList &known)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    int lineNumber = 0;
    while (!file.atEnd()) {
        ++lineNumber;
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')) ||
            line.startsWith(QLatin1Char('[')))
            continue;
        // The key is the text before the first '='; a line without '=' is taken whole as its key.
        // Section headers are skipped, so the keys of every section are checked against the one
        // list.
        const QString key = line.section(QLatin1Char('='), 0, 0).trimmed();
        if (!known.contains(key))
            return QStringLiteral("%1:%2: unknown key \"%3\"").arg(path).arg(lineNumber).arg(key);
    }
    return {};
}

} // namespace dvs
