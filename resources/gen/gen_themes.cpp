// Writes the eight themes from one template and a table of colours, so that
// the themes share their structure and differ only where the template says.
//   gen_bundle themes TEMPLATE COLOURS OUTDIR
#include "generators.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>
#include <QTextStream>

namespace {

// Exits the whole process with status 1, so no caller continues past a failure. This is also why
// substitute may end with this call instead of a return.
[[noreturn]] void themesFail(const QString &why)
{
    QTextStream(stderr) << "gen_bundle themes: " << why << '\n';
    ::exit(1);
}

// Any read failure ends the program through themesFail, so callers always get the text.
QString readUtf8(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        themesFail(QStringLiteral("cannot read ") + path);
    return QString::fromUtf8(file.readAll());
}

// One row per role, one column per theme; the header row names the themes.
struct ColourTable {
    // Theme names in column order; they also become the output file names.
    QStringList themes;
    // Role name -> one colour per theme, in the same order as themes.
    QHash<QString, QStringList> roles;
};

ColourTable readColours(const QString &path)
{
    ColourTable table;
    const QRegularExpression space(QStringLiteral("\\s+"));
    for (const QString &raw : readUtf8(path).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Cells are split on runs of whitespace, so a colour cannot contain spaces. The first cell
        // is the role, or the header's label for the role column, which is dropped.
        QStringList cells = line.split(space);
        const QString role = cells.takeFirst();
        if (table.themes.isEmpty()) {
            table.themes = cells;
            continue;
        }
        // Every role must have exactly one colour per theme. A repeated role replaces the earlier
        // row.
        if (cells.size() != table.themes.size())
            themesFail(QStringLiteral("role %1 has %2 colours for %3 themes")
                     .arg(role)
                     .arg(cells.size())
                     .arg(table.themes.size()));
        table.roles.insert(role, cells);
    }
    return table;
}

// "template" (every theme but black) or a theme name, "!" negates.
bool matches(QString condition, const QString &theme, const QStringList &themes)
{
    const bool negated = condition.startsWith(QLatin1Char('!'));
    if (negated)
        condition.remove(0, 1);
    // Checked even when negated, so a misspelt theme name fails instead of silently matching.
    if (condition != QLatin1String("template") && !themes.contains(condition))
        themesFail(QStringLiteral("unknown theme in condition: ") + condition);
    const bool hit = condition == QLatin1String("template") ? theme != QLatin1String("black") : theme == condition;
    // XOR with the negation. Example: "!black" for the theme black gives hit = true, negated =
    // true, so the result is false.
    return hit != negated;
}

QString substitute(QString text, const QHash<QString, QString> &values)
{
    static const QRegularExpression placeholder(QStringLiteral("@([a-z]+)@"));
    // Values may name roles themselves (the gradients), so repeat until none is left.
    for (int depth = 0; depth < 4; ++depth) {
        // Each pass replaces the placeholders from left to right, and the next pass handles those
        // brought in by the values.
        QRegularExpressionMatch m = placeholder.match(text);
        if (!m.hasMatch())
            return text;
        while (m.hasMatch()) {
            const auto it = values.constFind(m.captured(1));
            if (it == values.constEnd())
                themesFail(QStringLiteral("unknown placeholder ") + m.captured(0));
            text.replace(m.capturedStart(), m.capturedLength(), *it);
            // The search resumes after the inserted value, so its own placeholders wait for the
            // next pass instead of being expanded within this one.
            m = placeholder.match(text, m.capturedStart() + it->size());
        }
    }
    themesFail(QStringLiteral("placeholders nested too deep"));
}

// The values are taken by copy, so @define lines change only this theme's table. A define can also
// override a role from the colour table for the lines after it.
QString expand(const QString &templ, const QString &theme, const QStringList &themes, QHash<QString, QString> values)
{
    QStringList blocks;
    QStringList block;
    bool keepBlock = true;
    // Closes the current block, keeping it only if its block condition held, and resets the
    // condition for the next block.
    auto endBlock = [&] {
        if (keepBlock && !block.isEmpty())
            blocks << block.join(QLatin1Char('\n'));
        block.clear();
        keepBlock = true;
    };
    for (const QString &line : templ.split(QLatin1Char('\n'))) {
        // Lines starting with "##" are template comments and never reach the output.
        if (line.startsWith(QLatin1String("##")))
            continue;
        if (line.startsWith(QLatin1String("@define "))) {
            // "@define NAME VALUE": the value is everything after the second space, so it may
            // contain spaces. It is substituted only where later lines use it.
            const QString name = line.section(QLatin1Char(' '), 1, 1);
            values.insert(name, line.section(QLatin1Char(' '), 2));
            continue;
        }
        if (line.isEmpty()) {
            endBlock();
            continue;
        }
        QString kept = line;
        if (line.startsWith(QLatin1Char('?'))) {
            const int space = line.indexOf(QLatin1Char(' '));
            // A bare "?COND" line must open a block and decides the whole block. "?COND text"
            // decides only that one line.
            if (space < 0) { // a condition on the whole block
                if (block.isEmpty())
                    keepBlock = matches(line.mid(1), theme, themes);
                else
                    themesFail(QStringLiteral("block condition inside a block: ") + line);
                continue;
            }
            if (!matches(line.mid(1, space - 1), theme, themes))
                continue;
            kept = line.mid(space + 1);
        }
        block << substitute(kept, values);
    }
    endBlock();
    // Blocks are joined with exactly one blank line, so runs of blank lines and dropped blocks
    // leave no gaps. The file ends with a newline.
    return blocks.join(QLatin1String("\n\n")) + QLatin1Char('\n');
}

} // namespace

int writeThemes(int argc, char *argv[])
{
    // The core application supplies the arguments; its first argument is the generator name, so 4
    // means name, TEMPLATE, COLOURS and OUTDIR.
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        themesFail(QStringLiteral("usage: gen_bundle themes TEMPLATE COLOURS OUTDIR"));
    const QString templ = readUtf8(args.at(1));
    const ColourTable table = readColours(args.at(2));
    const QDir out(args.at(3));
    if (!out.mkpath(QStringLiteral(".")))
        themesFail(QStringLiteral("cannot create ") + args.at(3));

    // One output file per theme column, named after the theme, with every role set to that
    // column's colour.
    for (int column = 0; column < table.themes.size(); ++column) {
        const QString &theme = table.themes.at(column);
        QHash<QString, QString> values;
        for (auto it = table.roles.constBegin(); it != table.roles.constEnd(); ++it)
            values.insert(it.key(), it.value().at(column));
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // run leaves the old theme file in place.
        QSaveFile file(out.filePath(theme + QStringLiteral(".css")));
        if (!file.open(QIODevice::WriteOnly))
            themesFail(QStringLiteral("cannot write ") + file.fileName());
        file.write(expand(templ, theme, table.themes, values).toUtf8());
        if (!file.commit())
            themesFail(QStringLiteral("cannot write ") + file.fileName());
    }
    return 0;
}
