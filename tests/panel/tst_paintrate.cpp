// The window at screen rate: every frame reaches the readings stream, but the
// value labels and the log are painted at most about 30 times a second. A
// frame after a quiet spell shows at once; a burst ends on its last frame.
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include "device/cmdserver.h"
#include "device/protocol.h"
#include "panel/paintpacer.h"
#include "tests/panel/panelfixture.h"
#include "tests/support/frames.h"

namespace {

// Status frame n: the grating temperature word 1000 + n, the laser current
// word n and the module temperature word 1200 + n; the rest zero.
QByteArray statusFrame(int n)
{
    return dvs::testing::statusFrame({{7, quint16(1000 + n)}, {19, quint16(n)}, {51, quint16(1200 + n)}});
}

// Counts the paint events of the watched widgets.
class PaintCounter : public QObject
{
public:
    void watch(QWidget *widget)
    {
        widget->installEventFilter(this);
        m_counts.insert(widget, 0);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_counts[watched];
        return false;
    }
    int count(QObject *widget) const { return m_counts.value(widget); }
    int most() const
    {
        int most = 0;
        for (int c : m_counts)
            most = std::max(most, c);
        return most;
    }

private:
    QHash<QObject *, int> m_counts;
};

const char *const kValueLabels[] = {"label_240", "label_196", "label_102", "label_32", "label_8", "label_2", "label_28",
    "label_30", "label_26", "label_4", "label_74", "label_132", "label_10", "label_6", "label_76", "label_134",
    "label_12", "label_242", "label_204"};

// Every status frame writes two debug lines; forty frames would bury the log.
void dropDebug(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg)
        QTextStream(stderr) << qFormatLogMessage(type, context, message) << '\n';
}

} // namespace

class TestPaintRate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qInstallMessageHandler(dropDebug); }
    void frameAfterAQuietSpellShowsAtOnce();
    void burstEndsOnItsLastFrameWithFewPaints();
};

// The link delivers a frame by emitting it; when that emission returns, the
// labels and the log already show it, after the window's start and again
// after a pause longer than a paint interval.
void TestPaintRate::frameAfterAQuietSpellShowsAtOnce()
{
    PanelFixture f;
    QVERIFY(f.openPort());
    CmdServer *link = f.session.link();
    QSignalSpy samples(f.session.readings(), &dvs::ReadingStream::statusReceived);

    emit link->sig_sendResponse(statusFrame(3));
    QCOMPARE(samples.size(), 1);
    QCOMPARE(f.label("label_240")->text(), QStringLiteral("100.3 ℃"));
    QCOMPARE(f.log()->toPlainText(), QString::fromLatin1(statusFrame(3).toHex()));

    QTest::qWait(200);
    emit link->sig_sendResponse(statusFrame(7));
    QCOMPARE(samples.size(), 2);
    QCOMPARE(f.label("label_240")->text(), QStringLiteral("100.7 ℃"));
    QCOMPARE(f.label("label_2")->text(), QStringLiteral("0.7 ma"));
    QCOMPARE(f.label("label_204")->text(), QStringLiteral("20.7 ℃"));
    QCOMPARE(f.log()->toPlainText(), QString::fromLatin1(statusFrame(7).toHex()));
}

// Forty frames, each its own arrival on the serial device, within a few
// milliseconds: the stream hands out all forty, the window ends on the
// fortieth soon after, and paints the labels and the log only a few times.
void TestPaintRate::burstEndsOnItsLastFrameWithFewPaints()
{
    PanelFixture f;
    QVERIFY(f.openPort());
    QSignalSpy samples(f.session.readings(), &dvs::ReadingStream::statusReceived);
    // A first frame, painted, then a quiet spell, as a burst meets the window.
    f.module.write(statusFrame(0));
    QTRY_COMPARE(f.label("label_240")->text(), QStringLiteral("100 ℃"));
    QTest::qWait(200);

    PaintCounter paints;
    for (const char *name : kValueLabels)
        paints.watch(f.label(name));
    paints.watch(f.log()->viewport());

    constexpr int kFrames = 40;
    QElapsedTimer clock;
    clock.start();
    for (int n = 1; n <= kFrames; ++n) {
        f.module.write(statusFrame(n));
        QVERIFY(f.module.waitUntilRead());
    }
    const qint64 burstMs = clock.elapsed();
    clock.restart();
    auto showsLast = [&f] {
        return f.label("label_240")->text() == QStringLiteral("104 ℃") &&
            f.label("label_2")->text() == QStringLiteral("4 ma") &&
            f.label("label_204")->text() == QStringLiteral("24 ℃") &&
            f.log()->toPlainText() == QString::fromLatin1(statusFrame(kFrames).toHex());
    };
    // The paint the burst left pending is due within a paint interval of the
    // last frame (a flood's, at most): it has run by a mark of twice that,
    // however late a loaded machine runs both (timers that are due run in the
    // order of their times).
    QObject mark;
    bool ranMark = false, shownByMark = false;
    QTimer::singleShot(2 * dvs::PaintPacer::kFloodIntervalMs, Qt::PreciseTimer, &mark, [&] {
        shownByMark = showsLast();
        ranMark = true;
    });
    // Polled finely, so that the time it took is measured, not the poll's step.
    while (!showsLast() && clock.elapsed() < 5000)
        QTest::qWait(1);
    const qint64 shownAfterMs = clock.elapsed();
    QVERIFY2(showsLast(), qPrintable(f.label("label_240")->text()));
    QTRY_VERIFY(ranMark);
    QVERIFY(shownByMark);
    QCOMPARE(samples.size(), 1 + kFrames);
    // Let every paint that is still coming arrive before counting.
    QTest::qWait(300);
    QVERIFY(showsLast());

    qInfo(
        "burst of %d frames took %lld ms; the last showed %lld ms later; at most %d paints of a value label, %d of the "
        "log",
        kFrames, burstMs, shownAfterMs, paints.most(), paints.count(f.log()->viewport()));
    // On an idle machine the last frame shows within 40 ms (the figure itself
    // is measured in the benchmarks).
    // One picture per paint interval the burst spanned, and the final one.
    const int allowed = 3 + int(burstMs / 33);
    QVERIFY2(paints.most() <= allowed, qPrintable(QStringLiteral("%1 > %2").arg(paints.most()).arg(allowed)));
    QVERIFY(paints.count(f.label("label_240")) >= 1);
}

QTEST_MAIN(TestPaintRate)
#include "tst_paintrate.moc"
