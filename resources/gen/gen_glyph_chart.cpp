// Draws the glyph chart of the icon font: every glyph named in the font's
// style sheet, with its names and code point, in columns on one image.
//   gen_bundle glyph-chart FONT CSS OUT.png      (needs a platform for text, e.g. offscreen)
#include "generators.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QRegularExpression>
#include <QTextStream>

namespace {

// The image size is fixed and the row height is derived from the glyph count, so a font with more
// glyphs gets thinner rows rather than a taller image.
constexpr int chartWidth = 1423;
constexpr int chartHeight = 3412;
constexpr int columns = 4;
constexpr int margin = 16;
constexpr int titleHeight = 56;

// Prints the reason to stderr and returns 1, so the caller can return it directly as the exit
// status.
int chartFail(const QString &why)
{
    QTextStream(stderr) << "gen_bundle glyph-chart: " << why << '\n';
    return 1;
}

// Code point -> class names, from rules such as ".fa-home:before{content:"\f015";}".
// Aliases share one rule, so one code point may carry several names.
QMap<uint, QStringList> glyphNames(const QString &css)
{
    QMap<uint, QStringList> names;
    // Group 1 collects one or more `.fa-NAME:before` selectors, each followed by an optional comma
    // and whitespace. Group 2 collects the lowercase hex digits after the backslash in the content
    // string.
    static const QRegularExpression rule(
        QStringLiteral("((?:\\.fa-[a-z0-9-]+:before,?\\s*)+)\\{\\s*content:\\s*\"\\\\([0-9a-f]+)\""));
    static const QRegularExpression name(QStringLiteral("\\.fa-([a-z0-9-]+):before"));
    auto it = rule.globalMatch(css);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Names with the same code point are appended to one list. QMap keeps the keys sorted, so
        // the chart runs in code-point order. For example, ".fa-a:before,
        // .fa-b:before{content:"\f015";}" gives 0xf015 -> [fa-a, fa-b].
        const uint code = m.captured(2).toUInt(nullptr, 16);
        auto n = name.globalMatch(m.captured(1));
        while (n.hasNext())
            names[code] << QStringLiteral("fa-") + n.next().captured(1);
    }
    return names;
}

} // namespace

int drawGlyphChart(int argc, char *argv[])
{
    // A QGuiApplication is created because the font database and text drawing need one. Its
    // arguments() start with the generator name that main passes, so 4 means name, FONT, CSS and
    // OUT.
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return chartFail(QStringLiteral("usage: gen_bundle glyph-chart FONT CSS OUT.png"));

    const int fontId = QFontDatabase::addApplicationFont(args.at(1));
    if (fontId < 0)
        return chartFail(QStringLiteral("cannot load font ") + args.at(1));
    QFile cssFile(args.at(2));
    if (!cssFile.open(QIODevice::ReadOnly))
        return chartFail(QStringLiteral("cannot read ") + args.at(2));
    const QMap<uint, QStringList> glyphs = glyphNames(QString::fromUtf8(cssFile.readAll()));
    if (glyphs.isEmpty())
        return chartFail(QStringLiteral("no glyph names in ") + args.at(2));

    // Uses the first family the font file registered; value(0) gives an empty name if it
    // registered none.
    const QString family = QFontDatabase::applicationFontFamilies(fontId).value(0);
    // Ceiling division. With 675 glyphs: rows = 169, rowHeight = (3412-56-16)/169 ≈ 19.76 and
    // columnWidth = (1423-32)/4 = 347.75.
    const int rows = (glyphs.size() + columns - 1) / columns;
    const qreal rowHeight = qreal(chartHeight - titleHeight - margin) / rows;
    const qreal columnWidth = qreal(chartWidth - 2 * margin) / columns;

    QImage chart(chartWidth, chartHeight, QImage::Format_ARGB32);
    chart.fill(Qt::white);
    QPainter p(&chart);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    QFont titleFont;
    titleFont.setPixelSize(28);
    titleFont.setBold(true);
    p.setFont(titleFont);
    p.drawText(QRectF(margin, 0, chartWidth - 2 * margin, titleHeight), Qt::AlignVCenter,
        QStringLiteral("%1 — %2 glyphs").arg(family).arg(glyphs.size()));

    QFont iconFont(family);
    // Font sizes scale with the row height: for a row height of 19.76, the icon gets 13 px, the
    // names 9 px and the icon cell is about 23.7 px wide.
    iconFont.setPixelSize(int(rowHeight * 0.7));
    QFont nameFont;
    nameFont.setPixelSize(int(rowHeight * 0.5));
    const qreal iconWidth = rowHeight * 1.2;
    const QFontMetrics nameMetrics(nameFont);

    int index = 0;
    for (auto it = glyphs.constBegin(); it != glyphs.constEnd(); ++it, ++index) {
        // Down the first column, then the next: the chart reads like a list.
        const qreal x = margin + (index / rows) * columnWidth;
        const qreal y = titleHeight + (index % rows) * rowHeight;
        // Every other row of each column is shaded. The 4 px cut from the width leaves a gap
        // between neighbouring columns.
        if (index % rows % 2 == 0)
            p.fillRect(QRectF(x, y, columnWidth - 4, rowHeight), QColor(0xF2, 0xF4, 0xF7));
        p.setPen(QColor(0x20, 0x20, 0x20));
        p.setFont(iconFont);
        // The map key is the code point itself, turned into a one-character string in the icon
        // font.
        p.drawText(QRectF(x, y, iconWidth, rowHeight), Qt::AlignCenter, QString::fromUcs4(&it.key(), 1));
        p.setFont(nameFont);
        const QString code = QStringLiteral("0x%1").arg(it.key(), 4, 16, QLatin1Char('0'));
        // Measured on a fixed sample, so every row reserves the same width for its code, and the
        // names box ends at the same x in each column.
        const qreal codeWidth = nameMetrics.horizontalAdvance(QStringLiteral("0xf000 "));
        const QRectF nameBox(x + iconWidth, y, columnWidth - iconWidth - codeWidth - 8, rowHeight);
        p.drawText(nameBox, Qt::AlignVCenter,
            nameMetrics.elidedText(it.value().join(QStringLiteral(", ")), Qt::ElideRight, int(nameBox.width())));
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.drawText(QRectF(nameBox.right(), y, codeWidth, rowHeight), Qt::AlignVCenter | Qt::AlignRight, code);
    }
    // The painter is ended before saving so that all drawing is finished on the image.
    p.end();
    if (!chart.save(args.at(3), "PNG"))
        return chartFail(QStringLiteral("cannot write ") + args.at(3));
    return 0;
}
