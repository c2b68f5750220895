/*
 * Gives the theme tests the bundle's eight theme names and the text of each theme's style sheet,
 * read from the resource path ":/qss/<name>.css". When that resource cannot be opened, themeBytes
 * returns an empty array, so the tests receive a missing theme as an empty style sheet and no
 * error is raised.
 */
#ifndef THEMETEXT_H
#define THEMETEXT_H

#include <QFile>
#include <QString>
#include <QStringList>

// The eight themes of the bundle, black first.
inline QStringList themeNames()
{
    return {QStringLiteral("black"), QStringLiteral("blue"), QStringLiteral("brown"), QStringLiteral("darkgray"),
        QStringLiteral("dev"), QStringLiteral("gray"), QStringLiteral("lightgray"), QStringLiteral("silvery")};
}

inline QString themePath(const QString &name) { return QStringLiteral(":/qss/") + name + QStringLiteral(".css"); }

inline QByteArray themeBytes(const QString &name)
{
    QFile file(themePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QString themeText(const QString &name) { return QString::fromUtf8(themeBytes(name)); }

#endif
