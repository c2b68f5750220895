/*
 * Finds the first key that repeats within one JSON object and returns its dotted path:
 * {"a":{"b":1,"b":2}} gives "a.b". It returns an empty string when no key repeats or the text does
 * not parse. The text is first parsed with QJsonDocument, whose objects hold each key only once. A
 * character scan then keeps a stack of Levels, one per open object or array, each holding its path
 * and the keys seen so far.
 */
#include "console/jsonkeys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <vector>

namespace dvs {

namespace {

struct Level {
    bool object = false;
    QString path;
    QSet<QString> keys;
    QString lastKey; // an object's key whose value comes next
    int index = 0;   // an array's element
};

// A top-level key gets no leading dot, because an empty path yields the name alone.
QString join(const QString &path, const QString &name) { return path.isEmpty() ? name : path + '.' + name; }

// A string token's text, its escapes resolved (keys "a" and "\u0061" are one).
QString decode(const QByteArray &token)
{
    // Without a backslash the text is the token with its quotes stripped. Otherwise the token is
    // parsed as a one-element JSON array to resolve its escapes.
    if (!token.contains('\\'))
        return QString::fromUtf8(token.mid(1, token.size() - 2));
    return QJsonDocument::fromJson('[' + token + ']').array().at(0).toString();
}

} // namespace

QString duplicateJsonKey(const QByteArray &json)
{
    // Because the text parses, every quote the scan meets opens a complete string.
    if (QJsonDocument::fromJson(json).isNull())
        return {};
    std::vector<Level> stack;
    bool expectKey = false;
    const auto childPath = [&stack] {
        if (stack.empty())
            return QString();
        const Level &top = stack.back();
        // An array's element is addressed by its index, so a value inside the third element of
        // "list" has the path "list[2]".
        return top.object ? join(top.path, top.lastKey) : top.path + QStringLiteral("[%1]").arg(top.index);
    };
    for (int i = 0; i < json.size(); ++i) {
        const char c = json[i];
        switch (c) {
        case '{':
        case '[': {
            Level level;
            level.object = c == '{';
            level.path = childPath();
            stack.push_back(std::move(level));
            // A new object expects a key first; an array never does.
            expectKey = c == '{';
            break;
        }
        case '}':
        case ']':
            if (!stack.empty())
                stack.pop_back();
            // A closing bracket is followed by a comma or another close, never directly by a key.
            expectKey = false;
            break;
        case ',':
            if (!stack.empty() && stack.back().object)
                expectKey = true;
            else if (!stack.empty())
                ++stack.back().index;
            break;
        case '"': {
            const int start = i;
            // Skips to the closing quote, stepping over each escaped character so that \" does not
            // end the string. Brackets and commas inside strings never reach the switch.
            for (++i; i < json.size() && json[i] != '"'; ++i) {
                if (json[i] == '\\')
                    ++i;
            }
            // A string in a value's place, such as one after a colon, is skipped.
            if (!expectKey || stack.empty())
                break;
            Level &top = stack.back();
            const QString key = decode(json.mid(start, i - start + 1));
            // The first duplicate in text order is returned, with the path of the object that
            // holds it.
            if (top.keys.contains(key))
                return join(top.path, key);
            top.keys.insert(key);
            top.lastKey = key;
            expectKey = false;
            break;
        }
        default:
            break;
        }
    }
    return {};
}

} // namespace dvs
