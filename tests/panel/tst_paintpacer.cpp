// The window's paint pacing on a clock of its own: requests at chosen
// milliseconds, pictures where the rule says, as the window's timer would
// give them.
#include <QtTest>

#include "panel/paintpacer.h"

using dvs::PaintPacer;

namespace {

// Requests every `stepMs` from `fromMs` to before `toMs` (continuing a run
// when called again); returns the times of the pictures.
struct Run {
    PaintPacer pacer {[] {}};
    qint64 due = -1; // a picture waits for this time
    QList<qint64> pictures;

    void requests(qint64 fromMs, qint64 toMs, qint64 stepMs)
    {
        for (qint64 t = fromMs; t < toMs; t += stepMs) {
            settle(t);
            const qint64 delay = pacer.delayFor(t);
            if (due >= 0)
                continue;
            if (delay == 0)
                paint(t);
            else
                due = t + delay;
        }
    }
    // The waiting picture, once its time has come.
    void settle(qint64 nowMs)
    {
        if (due >= 0 && due <= nowMs) {
            paint(due);
            due = -1;
        }
    }
    void paint(qint64 t)
    {
        pacer.painted(t);
        pictures.append(t);
    }
    int picturesBetween(qint64 fromMs, qint64 toMs) const
    {
        return int(std::count_if(pictures.begin(), pictures.end(), [=](qint64 t) { return t >= fromMs && t < toMs; }));
    }
};

} // namespace

class TestPaintPacer : public QObject
{
    Q_OBJECT

private slots:
    // A frame after a quiet spell shows at once, the first and every later one.
    void quietFramesShowAtOnce()
    {
        Run run;
        for (qint64 t : {0, 1000, 2000, 2040})
            run.requests(t, t + 1, 1);
        QCOMPARE(run.pictures, QList<qint64>({0, 1000, 2000, 2040}));
    }

    // A burst of under a second: a picture every 33 ms, and one for its last frame.
    void burstIsPaintedEvery33Ms()
    {
        Run run;
        run.requests(0, 500, 5);
        run.settle(10'000);
        QCOMPARE(run.picturesBetween(0, 10'000), 1 + 500 / 33 + 1);
        QVERIFY(run.pictures.last() >= 495 && run.pictures.last() - 495 <= PaintPacer::kMinIntervalMs);
    }

    // Frames without a pause for over a second (217 a second): after the
    // first second ten pictures a second, and the last frame still shown.
    void floodIsPaintedTenTimesASecond()
    {
        Run run;
        run.requests(0, 2000, 5);
        run.requests(2050, 5000, 5); // a loaded machine's pause, not the module's
        run.settle(10'000);
        QVERIFY2(run.picturesBetween(0, 1000) >= 25, qPrintable(QString::number(run.picturesBetween(0, 1000))));
        for (qint64 second = 2000; second < 5000; second += 1000)
            QCOMPARE(run.picturesBetween(second, second + 1000), 10);
        QVERIFY(run.pictures.last() >= 4995 && run.pictures.last() - 4995 <= PaintPacer::kFloodIntervalMs);

        // A pause ends the flood: the next frame shows at once, a burst after it at 33 ms.
        run.requests(5200, 5400, 5);
        run.settle(10'000);
        QCOMPARE(run.pictures.at(run.pictures.indexOf(5200) + 1), qint64(5200 + PaintPacer::kMinIntervalMs));
    }
};

QTEST_GUILESS_MAIN(TestPaintPacer)
#include "tst_paintpacer.moc"
