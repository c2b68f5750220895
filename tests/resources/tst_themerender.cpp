// The themes as drawn by the toolkit's style engine: the 1-pixel window frame,
// plain push buttons left alone by black.css but dressed by the template, and
// the bundle's arrow images on spin boxes, the combo box and scroll bars.
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QtTest>

#include "themetext.h"

namespace {

// Sets the application-wide style sheet, polishes the widget and grabs it without showing it. The
// conversion to RGB32 drops alpha, so images compare by colour alone.
QImage render(QWidget &widget, const QString &styleSheet)
{
    qApp->setStyleSheet(styleSheet);
    widget.ensurePolished();
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Both bounds are inclusive, and only the low 24 bits are compared, so alpha is ignored.
bool allPixels(const QImage &image, const QRect &area, QRgb colour)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != (colour & 0xFFFFFF))
                return false;
    return true;
}

} // namespace

// Each private slot is one QtTest case, and each _data slot supplies rows for its namesake.
class TestThemeRender : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test row and clears the sheet, so a theme never carries into the next row's
    // platform rendering.
    void cleanup() { qApp->setStyleSheet(QString()); }
    void windowFrame_data();
    void windowFrame();
    void plainPushButton_data();
    void plainPushButton();
    void arrowImages_data();
    void arrowImages();
};

void TestThemeRender::windowFrame_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<bool>("form");
    // An invalid colour means the checks below must find no frame or no theme background.
    QTest::addColumn<QColor>("frame");      // invalid: no frame
    QTest::addColumn<QColor>("background"); // invalid: not set by the theme
    const QColor none, cream(255, 252, 244);
    // black frames the widget named "Widget" and any widget with the Form property, but not
    // frmMain. blue frames frmMain.
    QTest::newRow("black, main window") << "black"
                                        << "Widget" << false << QColor("#575757") << cream;
    QTest::newRow("black, Form widget") << "black"
                                        << "" << true << QColor("#575757") << cream;
    QTest::newRow("black, plain widget") << "black"
                                         << "" << false << none << none;
    QTest::newRow("black, frmMain") << "black"
                                    << "frmMain" << false << none << none;
    QTest::newRow("blue, Form widget") << "blue"
                                       << "" << true << QColor("#C0DCF2") << none;
    QTest::newRow("blue, frmMain") << "blue"
                                   << "frmMain" << false << QColor("#C0DCF2") << none;
    QTest::newRow("silvery, Form widget") << "silvery"
                                          << "" << true << QColor("#B2B6B9") << none;
    QTest::newRow("silvery, main window") << "silvery"
                                          << "Widget" << false << none << none;
}

void TestThemeRender::windowFrame()
{
    QFETCH(QString, theme);
    QFETCH(QString, objectName);
    QFETCH(bool, form);
    QFETCH(QColor, frame);
    QFETCH(QColor, background);

    QWidget window;
    window.setObjectName(objectName);
    // Sets the dynamic property "Form" that the form rows test.
    if (form)
        window.setProperty("Form", true);
    window.resize(60, 40);
    const QImage image = render(window, themeText(theme));
    const QRect all = image.rect();
    // inner is the window minus its outermost pixel on each side.
    const QRect inner = all.adjusted(1, 1, -1, -1);

    // The four one-pixel edges: top, bottom, left, right.
    const QRect edges[] = {QRect(0, 0, all.width(), 1), QRect(0, all.bottom(), all.width(), 1),
        QRect(0, 0, 1, all.height()), QRect(all.right(), 0, 1, all.height())};
    for (const QRect &edge : edges) {
        if (frame.isValid())
            QVERIFY(allPixels(image, edge, frame.rgb()));
        else
            QVERIFY(!allPixels(image, edge, QColor("#575757").rgb()));
    }
    // One pixel wide: just inside the frame there is no frame colour any more.
    if (frame.isValid())
        QVERIFY(image.pixel(1, all.height() / 2) != frame.rgb());
    if (background.isValid())
        QVERIFY(allPixels(image, inner, background.rgb()));
    else
        QVERIFY(!allPixels(image, inner, QColor(255, 252, 244).rgb()));
}

void TestThemeRender::plainPushButton_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QColor>("top"); // invalid: the platform look
    QTest::addColumn<QColor>("bottom");
    QTest::newRow("black") << "black" << QColor() << QColor();
    QTest::newRow("blue") << "blue" << QColor("#DEF0FE") << QColor("#C0DEF6");
    QTest::newRow("brown") << "brown" << QColor("#667481") << QColor("#566373");
    QTest::newRow("gray") << "gray" << QColor("#E4E4E4") << QColor("#A2A2A2");
}

void TestThemeRender::plainPushButton()
{
    QFETCH(QString, theme);
    QFETCH(QColor, top);
    QFETCH(QColor, bottom);

    QPushButton button;
    button.resize(80, 40);
    // The rendering with an empty sheet is the platform baseline that black must match exactly.
    const QImage platform = render(button, QString());
    const QImage themed = render(button, themeText(theme));
    if (!top.isValid()) {
        QCOMPARE(themed, platform);
        return;
    }
    QVERIFY(themed != platform);
    // The template's vertical gradient, dark colour at the upper edge and
    // light at the lower, inside a rounded border of the line colour.
    const int x = themed.width() / 2;
    // Allows 8 per channel, since gradient pixels only approximate the stop colours.
    auto near = [](QRgb a, const QColor &b) {
        return qAbs(qRed(a) - b.red()) <= 8 && qAbs(qGreen(a) - b.green()) <= 8 && qAbs(qBlue(a) - b.blue()) <= 8;
    };
    // y = 2 and height - 3 lie just inside the border, near the two gradient ends.
    QVERIFY(near(themed.pixel(x, 2), top));
    QVERIFY(near(themed.pixel(x, themed.height() - 3), bottom));
    // A rounded corner makes the top-left pixel differ from the top-middle pixel.
    QVERIFY(themed.pixel(0, 0) != themed.pixel(x, 0)); // rounded corner
}

void TestThemeRender::arrowImages_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("image");
    QTest::addColumn<QRect>("where");     // where the image shows
    QTest::addColumn<QRect>("elsewhere"); // where it does not
    // Rectangles in widget pixels. On the 80×26 spin box, the upper right area is 20×13 and the
    // lower right area is the remaining 20×12.
    const QRect topRight(60, 0, 20, 13), bottomRight(60, 14, 20, 12);
    // On the 10×100 scroll bar, the top and bottom 10-pixel squares.
    const QRect scrollTop(0, 0, 10, 10), scrollBottom(0, 90, 10, 10);
    QTest::newRow("spin box up") << "spin"
                                 << "add_top" << topRight << bottomRight;
    QTest::newRow("spin box down") << "spin"
                                   << "add_bottom" << bottomRight << topRight;
    QTest::newRow("combo box") << "combo"
                               << "add_bottom" << QRect(65, 0, 15, 26) << QRect(0, 0, 50, 26);
    QTest::newRow("scroll bar up") << "scroll"
                                   << "add_top" << scrollTop << scrollBottom;
    QTest::newRow("scroll bar down") << "scroll"
                                     << "add_bottom" << scrollBottom << scrollTop;
}

// Drawn once with black.css and once with the one image reference broken:
// the picture changes exactly where that image belongs.
void TestThemeRender::arrowImages()
{
    QFETCH(QString, widget);
    QFETCH(QString, image);
    QFETCH(QRect, where);
    QFETCH(QRect, elsewhere);

    // Owns whichever widget is created below.
    QScopedPointer<QWidget> w;
    if (widget == QLatin1String("spin")) {
        w.reset(new QSpinBox);
        w->resize(80, 26);
    } else if (widget == QLatin1String("combo")) {
        auto combo = new QComboBox;
        combo->addItem(QStringLiteral("ttyUSB0"));
        w.reset(combo);
        w->resize(80, 26);
    } else {
        auto bar = new QScrollBar(Qt::Vertical);
        bar->setRange(0, 100);
        w.reset(bar);
        w->resize(10, 100);
    }
    const QString sheet = themeText(QStringLiteral("black"));
    const QString url = QStringLiteral("url(:/image/%1.png)").arg(image);
    // The reference must appear in black.css, or the comparison below would test nothing.
    QVERIFY(sheet.contains(url));
    QString broken = sheet;
    // replace() changes every occurrence, so each use of the image points to a resource that does
    // not exist.
    broken.replace(url, QStringLiteral("url(:/image/none.png)"));

    const QImage withImage = render(*w, sheet);
    const QImage without = render(*w, broken);
    QCOMPARE(withImage.size(), without.size());
    // The area where the image belongs must change, and the other area must stay identical.
    QVERIFY(withImage.copy(where) != without.copy(where));
    QCOMPARE(withImage.copy(elsewhere), without.copy(elsewhere));
}

// QTEST_MAIN creates a QApplication, which widget rendering needs.
QTEST_MAIN(TestThemeRender)
#include "tst_themerender.moc"
