/*
 * Loads a bundled style sheet into the whole application and derives the application palette from
 * a colour the sheet names.
 */
#include "panel/apptheme.h"

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QRegularExpression>

#include "panel/fontsubstitutes.h"

namespace dvs {

void applyPanelLook()
{
    substituteMissingWindowsFonts();
    applyApplicationTheme(QStringLiteral(":/qss/black.css"));
}

bool applyApplicationTheme(const QString &path)
{
    QFile file(path);
    if (!file.open(QFile::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    // Everything from the first NUL byte on is dropped, e.g. the bytes "a{}\0xyz" leave the sheet
    // "a{}".
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    const QString sheet = QString::fromUtf8(bytes);
    qApp->setStyleSheet(sheet);
    const QColor colour = themePaletteColour(sheet);
    // With no valid colour, the current palette stays as it is.
    if (colour.isValid())
        QApplication::setPalette(QPalette(colour));
    return true;
}

QColor themePaletteColour(const QString &sheet)
{
    // "QPalette" must stand at the start or after whitespace or '}', so a longer selector name
    // ending in it does not match. The first background value is captured up to ';', '}' or
    // whitespace, e.g. "QPalette { background: #101010; }" gives "#101010".
    static const QRegularExpression rule(
        QStringLiteral(R"((?:^|[\s}])QPalette\s*\{[^}]*?\bbackground\s*:\s*([^;}\s]+))"));
    const QRegularExpressionMatch match = rule.match(sheet);
    // Text that QColor cannot parse also yields an invalid colour.
    return match.hasMatch() ? QColor(match.captured(1)) : QColor();
}

} // namespace dvs
