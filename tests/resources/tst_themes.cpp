// The eight themes as text: the palette colour where the window reads it, the
// rules of black.css in their order and shape, the template themes differing
// from black.css exactly where they should, and every image they name present.
#include <QApplication>
#include <QComboBox>
#include <QRegularExpression>
#include <QSpinBox>
#include <QtTest>

#include "panel/apptheme.h"
#include "themetext.h"

namespace {

// One parsed rule: its selectors split at commas, and its declarations as written, each still
// ending in ';'.
struct Rule {
    QStringList selectors;
    QStringList declarations;
    // Takes the text before the first colon of each declaration. So
    // "background:qlineargradient(x1:0,...);" gives "background", and a bare "border:" gives
    // "border" too.
    QStringList properties() const
    {
        QStringList names;
        for (const QString &d : declarations)
            names << d.section(QLatin1Char(':'), 0, 0);
        return names;
    }
};

// The first line holds two one-line rules; every other rule is a block of
// selector line, one declaration a line, and a closing brace alone.
QVector<Rule> parseRules(const QString &text)
{
    QVector<Rule> rules;
    // Blocks are separated by one blank line; shape() checks that no longer run of blank lines
    // exists, which would leave empty blocks here.
    const QStringList blocks = text.split(QStringLiteral("\n\n"));
    // Matches "selectors{body;}" with no nested braces. Group 1 is the selector list and group 2
    // the whole body up to its last ';'.
    static const QRegularExpression inlineRule(QStringLiteral("([^{}]+)\\{([^{}]*;)\\}"));
    auto it = inlineRule.globalMatch(blocks.value(0));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // The whole body becomes one declaration. So "QPalette{background:#F0F0F0;}" gives
        // selectors {"QPalette"} and declarations {"background:#F0F0F0;"}.
        rules.append({m.captured(1).split(QLatin1Char(',')), {m.captured(2)}});
    }
    for (int i = 1; i < blocks.size(); ++i) {
        // SkipEmptyParts drops the empty piece left by the file's final newline in the last block.
        QStringList lines = blocks.at(i).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QString selectorLine = lines.takeFirst();
        // Drops the closing brace, leaving only declaration lines.
        lines.removeLast();
        // chopped(1) removes the trailing '{'. For example
        // "QWidget#Widget,QWidget[Form=\"true\"]{" gives two selectors.
        rules.append({selectorLine.chopped(1).split(QLatin1Char(',')), lines});
    }
    return rules;
}

// The first selector of each rule, in order. Comparing these lists first shows a missing, extra or
// moved rule as one readable difference. value(0) gives an empty string for a rule without
// selectors.
QStringList firstSelectors(const QVector<Rule> &rules)
{
    QStringList firsts;
    for (const Rule &rule : rules)
        firsts << rule.selectors.value(0);
    return firsts;
}

} // namespace

class TestThemes : public QObject
{
    Q_OBJECT

private slots:
    void firstLine_data();
    void firstLine();
    void paletteColourByName_data();
    void paletteColourByName();
    void shape_data();
    void shape();
    void blackRulesInOrder();
    void blackKeyRulesVerbatim();
    void templateDiffersFromBlackAsListed_data();
    void templateDiffersFromBlackAsListed();
    void imagesResolve_data();
    void imagesResolve();
    void toolkitParsesEveryTheme_data();
    void toolkitParsesEveryTheme();
};

// Per theme, the QPalette background and the device panel label colour that its first line must
// carry.
void TestThemes::firstLine_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("palette");
    QTest::addColumn<QString>("accent");
    QTest::newRow("black") << "black"
                           << "#F0F0F0"
                           << "#CACAD0";
    QTest::newRow("blue") << "blue"
                          << "#EAF7FF"
                          << "#386487";
    QTest::newRow("brown") << "brown"
                           << "#D7DBE4"
                           << "#E7ECF0";
    QTest::newRow("darkgray") << "darkgray"
                              << "#EBECF0"
                              << "#5D5C6C";
    QTest::newRow("dev") << "dev"
                         << "#CFDDEE"
                         << "#324C6C";
    QTest::newRow("gray") << "gray"
                          << "#F0F0F0"
                          << "#000000";
    QTest::newRow("lightgray") << "lightgray"
                               << "#F0F0F0"
                               << "#6F6F6F";
    QTest::newRow("silvery") << "silvery"
                             << "#F5F5F5"
                             << "#000000";
}

void TestThemes::firstLine()
{
    QFETCH(QString, theme);
    QFETCH(QString, palette);
    QFETCH(QString, accent);
    const QString text = themeText(theme);
    // Checks the colour the window actually reads, through the same parser the window uses, and
    // not only the text.
    QCOMPARE(dvs::themePaletteColour(text), QColor(palette));
    // section(0, 0) is everything before the first newline, which must be exactly the two one-line
    // rules in this order.
    QCOMPARE(text.section(QLatin1Char('\n'), 0, 0),
        QStringLiteral("QPalette{background:%1;}QGroupBox#gboxDevicePanel>QLabel{color:%2;}").arg(palette, accent));
}

// The palette's colour is the QPalette rule's background wherever the rule
// stands and however it is spaced; a sheet without the rule names none.
void TestThemes::paletteColourByName_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("first") << "QPalette{background:#F0F0F0;}QLabel{color:#000000;}" << QColor(0xF0, 0xF0, 0xF0);
    QTest::newRow("spaced") << "QPalette { background : #EAF7FF ; }" << QColor(0xEA, 0xF7, 0xFF);
    QTest::newRow("after a rule") << "QLabel{color:#123456;}\nQPalette{background:#D7DBE4;}"
                                  << QColor(0xD7, 0xDB, 0xE4);
    // The last declaration may lack its semicolon and still be read.
    QTest::newRow("last declaration") << "QPalette{color:#000000;background:#CFDDEE}" << QColor(0xCF, 0xDD, 0xEE);
    QTest::newRow("none") << "QLabel{background:#F0F0F0;}" << QColor();
    // The selector must be QPalette itself and the property exactly "background"; otherwise the
    // result is the default invalid QColor.
    QTest::newRow("another selector") << "MyQPalette{background:#F0F0F0;}" << QColor();
    QTest::newRow("background-color") << "QPalette{background-color:#F0F0F0;}" << QColor();
}

void TestThemes::paletteColourByName()
{
    QFETCH(QString, sheet);
    QFETCH(QColor, colour);
    QCOMPARE(dvs::themePaletteColour(sheet), colour);
}

void TestThemes::shape_data()
{
    QTest::addColumn<QString>("theme");
    for (const QString &name : themeNames())
        QTest::newRow(qPrintable(name)) << name;
}

void TestThemes::shape()
{
    QFETCH(QString, theme);
    const QByteArray bytes = themeBytes(theme);
    QVERIFY(!bytes.isEmpty());
    // The raw byte checks come first because parseRules relies on LF line ends, no tabs, a final
    // "}\n" and no double blank lines.
    QVERIFY(!bytes.contains('\r'));
    QVERIFY(!bytes.contains('\t'));
    QVERIFY(bytes.endsWith("}\n"));
    QVERIFY(!bytes.contains("\n\n\n"));

    const QString text = QString::fromUtf8(bytes);
    // fromUtf8 replaces invalid sequences, so encoding back differs from the bytes whenever any
    // sequence was invalid.
    QCOMPARE(text.toUtf8(), bytes); // valid UTF-8
    QString nonAscii;
    for (const QChar c : text)
        if (c.unicode() > 0x7F)
            nonAscii += c;
    // Only black may hold non-ASCII characters, and exactly those of the font family in its label
    // rule.
    QCOMPARE(nonAscii, theme == QLatin1String("black") ? QStringLiteral("微软雅黑") : QString());

    // chopped(1) removes the final newline so the last block does not end in an empty line.
    const QStringList blocks = text.chopped(1).split(QStringLiteral("\n\n"));
    QVERIFY(!blocks.first().contains(QLatin1Char('\n')));
    for (int i = 1; i < blocks.size(); ++i) {
        const QStringList lines = blocks.at(i).split(QLatin1Char('\n'));
        // A block needs at least a selector line, one declaration and the closing brace.
        QVERIFY2(lines.size() >= 3, qPrintable(blocks.at(i)));
        // The selector line ends in its only '{', so parseRules can strip it with chopped(1).
        QVERIFY2(lines.first().endsWith(QLatin1Char('{')) && lines.first().count(QLatin1Char('{')) == 1,
            qPrintable(lines.first()));
        QVERIFY2(!lines.first().contains(QLatin1Char(';')), qPrintable(lines.first()));
        QCOMPARE(lines.last(), QStringLiteral("}"));
        for (int l = 1; l < lines.size() - 1; ++l) {
            const QString &decl = lines.at(l);
            // Exactly one ';', at the end: one declaration per line, as parseRules assumes.
            QVERIFY2(decl.endsWith(QLatin1Char(';')) && decl.count(QLatin1Char(';')) == 1, qPrintable(decl));
            // No leading space, so properties() yields bare names.
            QVERIFY2(decl.contains(QLatin1Char(':')) && !decl.contains(QLatin1Char('{')) &&
                    !decl.contains(QLatin1Char('}')) && !decl.startsWith(QLatin1Char(' ')),
                qPrintable(decl));
        }
    }
}

void TestThemes::blackRulesInOrder()
{
    // First selector, number of selectors and of declarations of each rule.
    const struct {
        const char *first;
        int selectors, declarations;
    } expected[] = {
        {"QPalette", 1, 1},
        {"QGroupBox#gboxDevicePanel>QLabel", 1, 1},
        {"QWidget#Widget", 2, 3},
        {".QFrame", 1, 2},
        {"QLabel", 15, 1},
        {"QWidget#widget_title", 1, 1},
        {"QLabel#lab_Ico", 2, 4},
        {"QToolButton::menu-indicator", 1, 1},
        {"QToolButton", 2, 4},
        {"QToolButton:hover", 2, 1},
        {"QLabel[labVideo=\"true\"]", 1, 3},
        {"QLabel[labVideo=\"true\"]:focus", 1, 2},
        {"QLineEdit", 5, 6},
        {"QLineEdit[echoMode=\"2\"]", 1, 1},
        {".QGroupBox", 1, 3},
        {"QLabel", 1, 1},
        {"QPushButton#btnSplitterH", 1, 2},
        {"QPushButton#btnMenu", 6, 4},
        {"QPushButton#btnMenu:hover", 5, 1},
        {"QPushButton#btnMenu_Close:hover", 1, 1},
        {"QCheckBox", 1, 2},
        {"QCheckBox::indicator", 1, 2},
        {"QCheckBox::indicator:unchecked", 1, 1},
        {"QCheckBox::indicator:checked", 1, 1},
        {"QRadioButton", 1, 2},
        {"QRadioButton::indicator", 1, 2},
        {"QRadioButton::indicator::unchecked", 1, 1},
        {"QRadioButton::indicator::checked", 1, 1},
        {"QSpinBox::up-button", 4, 1},
        {"QSpinBox::down-button", 4, 1},
        {"QDoubleSpinBox::up-button", 4, 1},
        {"QDoubleSpinBox::down-button", 4, 1},
        {"QComboBox", 6, 6},
        {"QComboBox::drop-down", 4, 8},
        {"QComboBox::down-arrow", 4, 1},
        {"QMenu", 1, 3},
        {"QMenu::item", 1, 1},
        {"QMenu::indicator", 1, 2},
        {"QMenu::item:selected", 1, 3},
        {"QMenu::separator", 1, 2},
        {"QProgressBar", 1, 4},
        {"QProgressBar::chunk", 1, 3},
        {"QSlider::groove:horizontal", 2, 3},
        {"QSlider::sub-page:horizontal", 1, 3},
        {"QSlider::handle:horizontal", 1, 5},
        {"QSlider::groove:vertical", 2, 3},
        {"QSlider::add-page:vertical", 1, 3},
        {"QSlider::handle:vertical", 1, 5},
        {"QScrollBar:vertical", 1, 4},
        {"QScrollBar:horizontal", 1, 4},
        {"QScrollBar::handle:vertical", 2, 2},
        {"QScrollBar::handle:vertical:hover", 2, 2},
        {"QScrollBar::add-line:vertical", 1, 5},
        {"QScrollBar::add-line:horizontal", 1, 5},
        {"QScrollBar::sub-line:vertical", 1, 5},
        {"QScrollBar::sub-line:horizontal", 1, 5},
        {"QScrollBar::add-page:vertical", 4, 2},
        {"QScrollArea", 1, 1},
        {"QTreeView", 4, 4},
        {"QTableView::item:selected", 3, 2},
        {"QTableView::item:hover", 3, 2},
        {"QTableView::item", 3, 2},
        {"QHeaderView::section", 2, 5},
        {"QTabBar::tab", 1, 8},
        {"QTabBar::tab:selected", 2, 1},
        {"QStatusBar::item", 1, 2},
        {"QToolBox::tab", 3, 4},
        {"QToolBox::tab:selected", 1, 1},
    };
    const QVector<Rule> rules = parseRules(themeText(QStringLiteral("black")));
    // Compares the count first, so an added or lost rule fails here and not as a shifted mismatch
    // further on.
    QCOMPARE(rules.size(), int(std::size(expected)));
    for (int i = 0; i < rules.size(); ++i) {
        // The message names the 1-based rule number, to find the rule in black.css.
        const QByteArray where = "rule " + QByteArray::number(i + 1);
        const char *at = where.constData();
        QVERIFY2(rules.at(i).selectors.first() == QLatin1String(expected[i].first), at);
        QVERIFY2(rules.at(i).selectors.size() == expected[i].selectors, at);
        QVERIFY2(rules.at(i).declarations.size() == expected[i].declarations, at);
    }
}

void TestThemes::blackKeyRulesVerbatim()
{
    const QString text = themeText(QStringLiteral("black"));
    const char *const blocks[] = {
        "QWidget#Widget,QWidget[Form=\"true\"]{\nborder:1px solid #575757;\nborder-radius:0px;\n"
        "background-color: rgb(255, 252, 244);\n}",
        "QLabel{\nfont: 12pt \"微软雅黑\";\n}",
        "QWidget#widget_title{\nbackground:qlineargradient(spread:pad,x1:0,y1:0,x2:0,y2:1,"
        "stop:0 #4D4D4D,stop:1 #292929);\n}",
        "QToolBox::tab:selected{\nbackground:qlineargradient(spread:pad,x1:0,y1:0,x2:0,y2:1,"
        "stop:0 #636363,stop:1 #575757);\n}",
        "border-radius:6px;\nbackground:qradialgradient(spread:pad,cx:0.5,cy:0.5,radius:0.5,"
        "fx:0.5,fy:0.5,stop:0.6 #FFFFFF,stop:0.8 #575757);\n}",
        "QLineEdit[echoMode=\"2\"]{\nlineedit-password-character:9679;\n}",
    };
    for (const char *block : blocks)
        QVERIFY2(text.contains(QString::fromUtf8(block)), block);
}

void TestThemes::templateDiffersFromBlackAsListed_data()
{
    QTest::addColumn<QString>("theme");
    // Every name after the first in themeNames(); each one is compared with black below.
    for (const QString &name : themeNames().mid(1))
        QTest::newRow(qPrintable(name)) << name;
}

// Derives the template's rules from black.css by the known differences and
// compares selectors and declared properties; colours are checked elsewhere.
void TestThemes::templateDiffersFromBlackAsListed()
{
    QFETCH(QString, theme);
    QVector<Rule> expected = parseRules(themeText(QStringLiteral("black")));
    // The indices edited below are black's; this guards them against a change in black.css.
    QCOMPARE(expected.size(), 68);
    const QString doubleSpin = QStringLiteral("QDoubleSpinBox");
    // The edits here use black's indices, so they must run before the removals below, which shift
    // later rules.
    expected[2].selectors[0] = QStringLiteral("QWidget#frmMain");
    expected[2].declarations.removeLast(); // no background-color
    // Rules 4, 12 and 32 are black's QLabel, QLineEdit and QComboBox lists, none of which name
    // QDoubleSpinBox in the templates.
    for (int rule : {4, 12, 32})
        expected[rule].selectors.removeAll(doubleSpin);
    expected[14].declarations.removeLast(); // no padding on .QGroupBox
    // Index 55 is QScrollBar::sub-line:horizontal. Only its property name counts below; the exact
    // text is checked at the end.
    if (theme == QLatin1String("silvery"))
        expected[55].declarations.last() = QStringLiteral("image:url(:/image/add_left.png);");
    // Index 30 goes before 15. Removing 15 first would move the two button rules down to 29 and
    // 30.
    expected.remove(30, 2); // the QDoubleSpinBox button images
    expected.remove(15);    // the label font
    const QStringList buttonRules {QStringLiteral(".QPushButton"), QStringLiteral(".QPushButton:hover"),
        QStringLiteral(".QPushButton:pressed"), QStringLiteral(".QPushButton:disabled")};
    const QStringList buttonProperties[] = {
        {"border-style", "border", "color", "padding", "min-height", "border-radius", "background"}, {"background"},
        {"background"}, {"color", "background"}};
    // The four button rules take the label font rule's place at 15 to 18. Each "name:" declaration
    // reduces to its name in properties(), so 68 − 3 + 4 gives 69 expected rules.
    for (int i = 0; i < 4; ++i) {
        Rule button {{buttonRules.at(i)}, {}};
        for (const QString &property : buttonProperties[i])
            button.declarations << property + QStringLiteral(":");
        expected.insert(15 + i, button);
    }

    const QVector<Rule> rules = parseRules(themeText(theme));
    QCOMPARE(firstSelectors(rules), firstSelectors(expected));
    // A size mismatch has already failed the first-selector comparison, which returns, so the
    // indices here stay in range.
    for (int i = 0; i < rules.size(); ++i) {
        QCOMPARE(rules.at(i).selectors, expected.at(i).selectors);
        // Only property names are compared, because colours differ from theme to theme.
        QCOMPARE(rules.at(i).properties(), expected.at(i).properties());
    }
    const QString text = themeText(theme);
    QVERIFY(text.contains(QStringLiteral(".QPushButton:disabled{\ncolor:#838383;\nbackground:#F4F4F4;\n}")));
    QCOMPARE(text.contains(QStringLiteral("\nimage:url(:/image/add_left.png)")), theme == QLatin1String("silvery"));
}

void TestThemes::imagesResolve_data() { shape_data(); }

void TestThemes::imagesResolve()
{
    QFETCH(QString, theme);
    // Captures everything inside url( ) up to the first ')'.
    static const QRegularExpression url(QStringLiteral("url\\(([^)]*)\\)"));
    int count = 0;
    auto it = url.globalMatch(themeText(theme));
    while (it.hasNext()) {
        const QString path = it.next().captured(1);
        // Each image must be a Qt resource under :/image/. QFile::exists resolves resource paths
        // against the resources built into the test.
        QVERIFY2(path.startsWith(QLatin1String(":/image/")) && QFile::exists(path), qPrintable(path));
        ++count;
    }
    // Requiring at least 11 urls also fails a theme that has lost its images or a pattern that
    // matches nothing.
    QVERIFY(count >= 11);
}

void TestThemes::toolkitParsesEveryTheme_data() { shape_data(); }

namespace {
// This list is global because a message handler is a plain function and cannot capture state.
QStringList warnings;
void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Keeps warnings and anything more severe, whatever their category.
    if (type != QtDebugMsg && type != QtInfoMsg)
        warnings << message;
}
} // namespace

void TestThemes::toolkitParsesEveryTheme()
{
    QFETCH(QString, theme);
    warnings.clear();
    // Keeps the previous handler so it can be put back after this row.
    const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
    qApp->setStyleSheet(themeText(theme));
    // Style sheets are parsed when widgets are polished.
    QWidget window;
    // Both spin box and combo box are children of window and are deleted with it. They make the
    // sub-control rules apply.
    new QSpinBox(&window);
    new QComboBox(&window);
    window.ensurePolished();
    // Rendering polishes and paints every child, so parse errors that appear only while drawing
    // are reported too.
    window.grab();
    // The sheet is cleared while the handler still collects, so each row starts from no sheet.
    qApp->setStyleSheet(QString());
    qInstallMessageHandler(previous);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestThemes)
#include "tst_themes.moc"
