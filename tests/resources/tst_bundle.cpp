// The resource bundle: exactly its files, stored as they should be, and each
// file usable for what it is there for (images, icon font, translation).
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPushButton>
#include <QRawFont>
#include <QResource>
#include <QSet>
#include <QTranslator>
#include <QtTest>

// Written by rcc for the bundle; the test drops and restores the bundle with them.
int qInitResources_resources();
// Calling cleanup drops the bundle's files from the ":/" tree, and calling init registers them
// again.
int qCleanupResources_resources();

namespace {

// Collects every file under ":/" recursively, including resources Qt registers itself.
// holdsExactlyItsFiles therefore compares the set with and without the bundle.
QSet<QString> allResourceFiles()
{
    QSet<QString> files;
    QDirIterator it(QStringLiteral(":/"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.insert(it.next());
    return files;
}

// The 26 files the bundle must hold, no more and no fewer. Adding or removing a bundle file means
// changing this list, which holdsExactlyItsFiles compares against and compressesOnlyStyleSheets
// walks.
const char *const bundleFiles[] = {
    ":/qss/black.css",
    ":/qss/blue.css",
    ":/qss/brown.css",
    ":/qss/darkgray.css",
    ":/qss/dev.css",
    ":/qss/gray.css",
    ":/qss/lightgray.css",
    ":/qss/silvery.css",
    ":/image/msg_info.png",
    ":/image/msg_question.png",
    ":/image/msg_error.png",
    ":/image/btn_ok.png",
    ":/image/btn_close.png",
    ":/image/checkbox_checked.png",
    ":/image/checkbox_unchecked.png",
    ":/image/radio_selected.png",
    ":/image/radio_normal.png",
    ":/image/add_top.png",
    ":/image/add_bottom.png",
    ":/image/add_left.png",
    ":/image/add_right.png",
    ":/image/fontawesome-webfont.ttf",
    ":/image/Font Awesome Cheatsheet.png",
    ":/image/qt_zh_CN.qm",
    ":/i18n/dvs-panel_en.qm",
    ":/i18n/dvs-limits_zh_CN.qm",
};

} // namespace

// Each private slot is one QtTest case. images_data supplies the rows for images.
class TestBundle : public QObject
{
    Q_OBJECT

private slots:
    void registeredBeforeMain();
    void holdsExactlyItsFiles();
    void compressesOnlyStyleSheets();
    void images_data();
    void images();
    void uncheckedBoxIsEmpty();
    void iconFontHasItsGlyphs();
    void translationTranslatesStandardButtons();
};

// The bundle must already be present without any call to qInitResources_resources.
void TestBundle::registeredBeforeMain()
{
    // Nothing in this program initialises the bundle by hand.
    QVERIFY(QFile::exists(QStringLiteral(":/qss/black.css")));
}

void TestBundle::holdsExactlyItsFiles()
{
    const QSet<QString> withBundle = allResourceFiles();
    // The difference of the two sets isolates the bundle's own files. Re-registering must restore
    // exactly the first set, as the check after the comparison requires.
    QVERIFY(qCleanupResources_resources());
    const QSet<QString> withoutBundle = allResourceFiles();
    QVERIFY(qInitResources_resources());

    QSet<QString> expected;
    for (const char *path : bundleFiles)
        expected.insert(QString::fromUtf8(path));
    QCOMPARE(withBundle - withoutBundle, expected);
    QCOMPARE(allResourceFiles(), withBundle);
    // The bundle's two directories hold nothing else, whatever Qt registers itself.
    for (const QString &dir : {QStringLiteral(":/qss"), QStringLiteral(":/image")}) {
        // AllEntries includes subdirectories, so a nested directory under either path would also
        // fail the check.
        const QStringList entries = QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        for (const QString &entry : entries)
            QVERIFY2(expected.contains(dir + QLatin1Char('/') + entry), qPrintable(entry));
    }
}

void TestBundle::compressesOnlyStyleSheets()
{
    for (const char *path : bundleFiles) {
        const QResource resource(QString::fromUtf8(path));
        QVERIFY2(resource.isValid(), path);
        const bool styleSheet = resource.fileName().startsWith(QLatin1String(":/qss/"));
        // Only the theme style sheets may be zlib-compressed; every image, font and translation
        // must be stored uncompressed.
        QCOMPARE(resource.compressionAlgorithm(), styleSheet ? QResource::ZlibCompression : QResource::NoCompression);
    }
}

void TestBundle::images_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("paletteBased");
    QTest::addColumn<QPointF>("sample"); // a point of the ground or mark, relative to the size
    QTest::addColumn<int>("hue");        // its hue in degrees, or grey
    // Hues are degrees on the HSV circle, and -1 marks grey. Rose at 340 lies 20 degrees from red
    // across the wrap.
    const int grey = -1, green = 125, yellow = 45, red = 0, rose = 340;
    const struct {
        const char *name;
        int width, height;
        bool paletteBased;
        QPointF sample;
        int hue;
    } images[] = {
        {"msg_info", 67, 67, false, {0.5, 0.1}, green},
        {"msg_question", 70, 70, false, {0.5, 0.1}, yellow},
        {"msg_error", 68, 68, false, {0.5, 0.1}, red},
        {"btn_ok", 118, 120, false, {0.5, 0.1}, green},
        {"btn_close", 118, 120, false, {0.5, 0.1}, rose},
        {"checkbox_checked", 52, 52, true, {0.44, 0.65}, green},
        {"checkbox_unchecked", 52, 52, true, {0.44, 0.65}, grey},
        {"radio_selected", 37, 37, true, {0.5, 0.5}, green},
        {"radio_normal", 37, 37, true, {0.5, 0.5}, grey},
        {"add_top", 10, 9, false, {0.5, 0.6}, grey},
        {"add_bottom", 10, 9, false, {0.5, 0.4}, grey},
        {"add_left", 9, 10, false, {0.6, 0.5}, grey},
        {"add_right", 9, 10, false, {0.4, 0.5}, grey},
        {"Font Awesome Cheatsheet", 1423, 3412, false, {0.5, 0.5}, grey},
    };
    for (const auto &image : images)
        QTest::newRow(image.name) << QStringLiteral(":/image/%1.png").arg(QLatin1String(image.name))
                                  << QSize(image.width, image.height) << image.paletteBased << image.sample
                                  << image.hue;
}

void TestBundle::images()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    QFETCH(bool, paletteBased);
    QFETCH(QPointF, sample);
    QFETCH(int, hue);
    const QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path));
    QCOMPARE(image.size(), size);
    // Palette-based files must load as Indexed8 and the others as ARGB32.
    QCOMPARE(image.format(), paletteBased ? QImage::Format_Indexed8 : QImage::Format_ARGB32);
    // Icons lie on a transparent ground; the chart is an opaque sheet.
    const bool chart = path.contains(QLatin1String("Cheatsheet"));
    // The top-left pixel must be fully transparent for icons and fully opaque for the chart.
    QCOMPARE(qAlpha(image.pixel(0, 0)), chart ? 255 : 0);

    // The sample point is a fraction of the size: msg_info is 67×67 at (0.5, 0.1), which gives
    // pixel (33, 6).
    const QColor colour = image.pixelColor(int(sample.x() * size.width()), int(sample.y() * size.height()));
    QCOMPARE(colour.alpha(), 255);
    if (hue == -1) {
        // Grey means saturation below 40 on a 0–255 scale.
        QVERIFY2(colour.hsvSaturation() < 40, qPrintable(colour.name()));
    } else {
        QVERIFY2(colour.hsvSaturation() > 120, qPrintable(colour.name()));
        // Circular distance: a hue of 350 against red 0 gives 350, and min(350, 10) = 10, within
        // 20.
        const int distance = qAbs(colour.hsvHue() - hue) % 360;
        QVERIFY2(qMin(distance, 360 - distance) <= 20, qPrintable(colour.name()));
    }
}

// The unchecked box is its ground alone inside its frame: any mark there,
// however faint, reads as a box that is on but disabled.
void TestBundle::uncheckedBoxIsEmpty()
{
    const QImage image(QStringLiteral(":/image/checkbox_unchecked.png"));
    QVERIFY(!image.isNull());
    // The centre pixel is taken as the ground. The scan covers the middle three fifths: for 52 px
    // that is x and y from 10 to 40.
    const QRgb ground = image.pixel(image.width() / 2, image.height() / 2);
    for (int y = image.height() / 5; y < image.height() * 4 / 5; ++y) {
        for (int x = image.width() / 5; x < image.width() * 4 / 5; ++x)
            QVERIFY2(image.pixel(x, y) == ground, qPrintable(QStringLiteral("a mark at %1,%2").arg(x).arg(y)));
    }
}

void TestBundle::iconFontHasItsGlyphs()
{
    const QString path = QStringLiteral(":/image/fontawesome-webfont.ttf");
    // addApplicationFont returns -1 on failure.
    const int id = QFontDatabase::addApplicationFont(path);
    QVERIFY(id >= 0);
    QCOMPARE(QFontDatabase::applicationFontFamilies(id), QStringList {QStringLiteral("FontAwesome")});

    // metrics looks the glyphs up through the registered family. raw reads the file's bytes
    // directly at 16 px, so both the registration and the file itself are checked.
    const QFontMetrics metrics {QFont(QStringLiteral("FontAwesome"))};
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QRawFont raw(file.readAll(), 16);
    QVERIFY(raw.isValid());
    for (const uint home_and_close : {0xF015u, 0xF00Du}) {
        QVERIFY(metrics.inFontUcs4(home_and_close));
        QVERIFY(raw.supportsCharacter(home_and_close));
    }
    // 'A' must be absent from the font, which holds icons only.
    QVERIFY(!raw.supportsCharacter(uint('A')));
}

void TestBundle::translationTranslatesStandardButtons()
{
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/image/qt_zh_CN.qm")));
    // The translator is installed before the button box is built, because the box takes its button
    // texts when it is constructed.
    QVERIFY(QCoreApplication::installTranslator(&translator));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));

    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    QCOMPARE(buttons.button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
    QCoreApplication::removeTranslator(&translator);
}

// QTEST_MAIN creates a QApplication, which the widgets and fonts in these tests need.
QTEST_MAIN(TestBundle)
#include "tst_bundle.moc"
