// Where the panel's second window, the trend chart, opens: beside the panel
// on its screen (shrunk to the room there if need be), never on top of it
// while there is room, and where the operator last moved it.
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "chart/trendwindow.h"
#include "panel/panelsettings.h"
#include "panel/windowplacement.h"
#include "tests/panel/panelfixture.h"

class TestWindowPlacement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void besideTheAnchor_data();
    void besideTheAnchor();
    void chartOpensBesideThePanelThenWhereItWasLast();

private:
    QTemporaryDir m_settingsDir;
};

void TestWindowPlacement::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("dvs-test"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_windowplacement"));
}

void TestWindowPlacement::init()
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
    QSettings().clear();
}

void TestWindowPlacement::besideTheAnchor_data()
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("panel");
    QTest::addColumn<QRect>("expected");
    const int gap = dvs::WindowPlacement::kGap;
    // The chart's frame is 1000 x 760 and may shrink to 540 x 520; the panel's 1041 x 427.
    const QRect fullHd(0, 0, 1920, 1050);
    QTest::newRow("room on the right") << fullHd << QRect(10, 40, 1041, 427)
                                       << QRect(1051 + gap, 40, 1920 - 1051 - gap, 760);
    QTest::newRow("panel at the right edge: on the left")
        << fullHd << QRect(1920 - 1041, 100, 1041, 427) << QRect(0, 100, 1920 - 1041 - gap, 760);
    QTest::newRow("panel in the middle, narrow sides: below")
        << QRect(0, 0, 1600, 1200) << QRect(300, 50, 1041, 427) << QRect(300, 477 + gap, 1000, 723 - gap);
    QTest::newRow("second screen, panel low: above, on that screen")
        << QRect(1920, 0, 1280, 1024) << QRect(2000, 580, 1041, 427) << QRect(2000, 0, 1000, 580 - gap);
    // A laptop's screen: no side has room for the smallest chart; it covers
    // the least of the panel it can.
    QTest::newRow("no room anywhere") << QRect(0, 0, 1366, 728) << QRect(0, 0, 1041, 427)
                                      << QRect(1366 - 540, 0, 540, 520);
}

void TestWindowPlacement::besideTheAnchor()
{
    QFETCH(QRect, screen);
    QFETCH(QRect, panel);
    QFETCH(QRect, expected);
    const QRect place = dvs::WindowPlacement::besideOf(panel, QSize(1000, 760), QSize(540, 520), screen);
    QCOMPARE(place, expected);
    QVERIFY(screen.contains(place));
}

void TestWindowPlacement::chartOpensBesideThePanelThenWhereItWasLast()
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    {
        PanelFixture f;
        f.window->move(screen.topLeft());
        f.click("trendButton");
        auto *chart = f.window->findChild<dvs::TrendWindow *>();
        QVERIFY(chart && chart->isVisible());
        // Where the rule puts it for this screen, not at the panel's corner.
        const QSize frame = f.window->frameGeometry().size() - f.window->size();
        const QRect expected = dvs::WindowPlacement::besideOf(f.window->frameGeometry(), QSize(1000, 760) + frame,
            chart->minimumSizeHint().expandedTo(chart->minimumSize()) + frame, screen);
        QCOMPARE(chart->frameGeometry(), expected);
        QVERIFY(chart->pos() != f.window->pos());
        // The operator moves it; the next run opens it there.
        chart->move(screen.topLeft() + QPoint(30, 40));
        QTRY_COMPARE(dvs::settings::windowPosition("chart"), std::optional<QPoint>(screen.topLeft() + QPoint(30, 40)));
    }
    PanelFixture f;
    f.click("trendButton");
    auto *chart = f.window->findChild<dvs::TrendWindow *>();
    QVERIFY(chart);
    QCOMPARE(chart->pos(), screen.topLeft() + QPoint(30, 40));
    // The panel's own place is kept apart.
    QVERIFY(dvs::settings::windowPosition() != dvs::settings::windowPosition("chart"));
}

QTEST_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
