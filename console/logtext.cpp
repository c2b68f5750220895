/*
 * Rewrites control characters in log text as visible escapes. It also wraps Qt's message handler,
 * so every qDebug-family message is rewritten before it reaches the handler that was installed
 * earlier.
 */
#include "console/logtext.h"

#include <QtGlobal>

#include <algorithm>

namespace dvs {

QString escapeControls(const QString &text)
{
    const auto needs = [](QChar c) {
        const ushort u = c.unicode();
        return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029;
    };
    // Most text has no control character, so it is returned as it is, without building a copy.
    if (std::none_of(text.begin(), text.end(), needs))
        return text;
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        if (!needs(c)) {
            out += c;
            continue;
        }
        const ushort u = c.unicode();
        switch (u) {
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default:
            out += u <= 0xFF ? QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'))
                             : QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        }
    }
    return out;
}

namespace {

QtMessageHandler g_previous = nullptr;

void escapingHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    g_previous(type, context, escapeControls(message));
}

} // namespace

void escapeLogMessages()
{
    // A second call gets escapingHandler itself back. Keeping the earlier g_previous stops the
    // handler from calling itself.
    const QtMessageHandler previous = qInstallMessageHandler(escapingHandler);
    if (previous != escapingHandler)
        g_previous = previous;
}

} // namespace dvs
