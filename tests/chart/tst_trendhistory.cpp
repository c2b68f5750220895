// The trend chart's history: what it gives back for a view, a spike of one
// frame at every span and age, and its memory after hours of frames fed fast.
#include <QFile>
#include <QtTest>

#include <algorithm>

#include "chart/trendhistory.h"

namespace {

const qint64 kLineRateFrameMs = 1000 / 217; // about 4.6 ms; whole milliseconds as the clock gives them
const qint64 kHourMs = 3'600'000;
const qint64 kEnd = 1'797'000'000'000; // a day in 2026, ms since the epoch
const int kSpike = int(dvs::StatusField::RamanTemperature);
const double kBase = 25.0, kSpikeValue = 99.5;

// Feeds `hours` of frames spaced `stepMs` apart, ending at kEnd; the Raman
// temperature jumps for one frame at each of the given ages (ms before the end).
void feed(dvs::TrendHistory *history, double hours, qint64 stepMs, const QVector<qint64> &spikeAges = {})
{
    dvs::StatusReadings values {};
    values.fill(kBase);
    const qint64 start = kEnd - qint64(hours * kHourMs);
    QVector<qint64> spikes;
    for (qint64 age : spikeAges)
        spikes << start + ((kEnd - age - start) / stepMs) * stepMs;
    for (qint64 t = start; t < kEnd; t += stepMs) {
        values[size_t(kSpike)] = spikes.contains(t) ? kSpikeValue : kBase + double(t % 7) * 0.01;
        history->append(t, values);
    }
}

// Frames `step` ms apart from `from` to `to` (ms before or after kEnd).
struct Run {
    qint64 from, to, step;
};

void feedRuns(dvs::TrendHistory *history, const QVector<Run> &runs)
{
    dvs::StatusReadings values {};
    values.fill(kBase);
    for (const Run &run : runs) {
        for (qint64 t = run.from; t <= run.to; t += run.step)
            history->append(kEnd + t, values);
    }
}

double maximumOf(const QVector<QPointF> &series)
{
    double m = -1e300;
    for (const QPointF &p : series)
        m = std::max(m, p.y());
    return m;
}

long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

} // namespace

Q_DECLARE_METATYPE(Run)

class TestTrendHistory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void framesComeBackWhereTheyWere();
    void singleFrameSpikeSurvivesEverySpan_data();
    void singleFrameSpikeSurvivesEverySpan();
    void columnsBoundThePoints();
    void memoryStaysBounded_data();
    void memoryStaysBounded();
    void clockSetBack_data();
    void clockSetBack();
    void nothingBeforeTheFirstFrameNorAcrossAGap_data();
    void nothingBeforeTheFirstFrameNorAcrossAGap();

private:
    dvs::TrendHistory m_eightHours;
    long m_eightHoursGrownKb = 0;
};

void TestTrendHistory::initTestCase()
{
    // Eight hours at line rate, spikes at ages that each tier holds last.
    const long before = residentKb();
    feed(&m_eightHours, 8, kLineRateFrameMs, {20'000, 20 * 60'000, 3 * kHourMs, qint64(7.5 * kHourMs)});
    m_eightHoursGrownKb = residentKb() - before;
}

void TestTrendHistory::framesComeBackWhereTheyWere()
{
    dvs::TrendHistory history;
    QVERIFY(history.isEmpty());
    dvs::StatusReadings values {};
    for (int i = 0; i < 10; ++i) {
        values.fill(i);
        history.append(kEnd + i * 1000, values);
    }
    QCOMPARE(history.frameCount(), 10);
    QCOMPARE(history.firstTime(), kEnd);
    QCOMPARE(history.lastTime(), kEnd + 9000);
    // One column a second: every frame its own point, in the middle of its column.
    dvs::EnvelopeSeries series;
    history.envelope(kEnd, kEnd + 10'000, 10, &series);
    for (const dvs::Trace &curve : series) {
        QCOMPARE(curve.points.size(), 10);
        QVERIFY(curve.runStarts.isEmpty());
        for (int i = 0; i < 9; ++i)
            QCOMPARE(curve.points.at(i), QPointF(double(kEnd + i * 1000 + 500), double(i)));
        // The last frame came at the start of its column: the curve ends there.
        QCOMPARE(curve.points.at(9), QPointF(double(kEnd + 9000), 9.0));
    }
    // Two columns: each the minimum and maximum of its five frames.
    history.envelope(kEnd, kEnd + 10'000, 2, &series);
    QCOMPARE(series[0].points,
        (QVector<QPointF> {
            {double(kEnd + 2500), 0}, {double(kEnd + 2500), 4}, {double(kEnd + 7500), 5}, {double(kEnd + 7500), 9}}));
    // Nothing outside the frames' time.
    history.envelope(kEnd - 5000, kEnd, 10, &series);
    QVERIFY(series[0].points.isEmpty());
}

void TestTrendHistory::singleFrameSpikeSurvivesEverySpan_data()
{
    QTest::addColumn<qint64>("age");
    QTest::addColumn<qint64>("span");
    const qint64 ages[] = {20'000, 20 * 60'000, 3 * kHourMs, qint64(7.5 * kHourMs)};
    const struct {
        const char *name;
        qint64 ms;
    } spans[] = {{"1 s zoom", 1000}, {"1 min", 60'000}, {"10 min", 600'000}, {"1 h", kHourMs}, {"8 h", 8 * kHourMs}};
    for (qint64 age : ages) {
        for (const auto &span : spans)
            QTest::addRow("%llds ago, %s", age / 1000, span.name) << age << span.ms;
    }
}

void TestTrendHistory::singleFrameSpikeSurvivesEverySpan()
{
    QFETCH(qint64, age);
    QFETCH(qint64, span);
    // The view around the spike, or the live view when the spike is in it.
    qint64 to = std::min(kEnd, kEnd - age + span / 3);
    qint64 from = to - span;
    dvs::EnvelopeSeries series;
    for (int columns : {300, 1000, 1920}) {
        m_eightHours.envelope(from, to, columns, &series);
        QVERIFY2(!series[size_t(kSpike)].points.isEmpty(), "the view shows data");
        QCOMPARE(maximumOf(series[size_t(kSpike)].points), kSpikeValue);
        // The others stay flat.
        QCOMPARE(maximumOf(series[0].points), kBase);
    }
}

void TestTrendHistory::columnsBoundThePoints()
{
    dvs::EnvelopeSeries series;
    m_eightHours.envelope(kEnd - 8 * kHourMs, kEnd, 1000, &series);
    for (const dvs::Trace &trace : series) {
        const QVector<QPointF> &curve = trace.points;
        QVERIFY(trace.runStarts.isEmpty()); // frames without a pause
        QVERIFY(curve.size() <= 2000);
        QVERIFY(curve.size() >= 900); // every column that holds frames shows
        QVERIFY(std::is_sorted(curve.begin(), curve.end(), [](QPointF a, QPointF b) { return a.x() < b.x(); }));
    }
}

void TestTrendHistory::memoryStaysBounded_data()
{
    QTest::addColumn<double>("hours"); // 0: the eight hours at line rate that initTestCase fed
    QTest::addColumn<qint64>("stepMs");
    QTest::newRow("8 h at line rate") << 0.0 << kLineRateFrameMs;
    QTest::newRow("24 h at 1 Hz") << 24.0 << qint64(1000);
    QTest::newRow("12 h at line rate") << 12.0 << kLineRateFrameMs;
}

void TestTrendHistory::memoryStaysBounded()
{
    QFETCH(double, hours);
    QFETCH(qint64, stepMs);
    const size_t limit = 64u << 20;
    const long before = residentKb();
    {
        dvs::TrendHistory fed;
        if (hours > 0)
            feed(&fed, hours, stepMs);
        const dvs::TrendHistory &history = hours > 0 ? fed : m_eightHours;
        QVERIFY2(history.memoryBytes() <= limit, qPrintable(QString::number(history.memoryBytes())));
        // No ring holds room beyond its capacity.
        size_t designed = size_t(dvs::TrendHistory::kRawCapacity) * sizeof(dvs::TrendHistory::Frame);
        designed += size_t(dvs::TrendHistory::kGapCapacity) * sizeof(dvs::TrendHistory::Gap);
        for (int capacity : dvs::TrendHistory::kTierCapacity)
            designed += size_t(capacity) * sizeof(dvs::TrendHistory::Bucket);
        QVERIFY2(history.memoryBytes() <= designed,
            qPrintable(QStringLiteral("%1 > %2").arg(history.memoryBytes()).arg(designed)));
#ifndef __SANITIZE_ADDRESS__ // whose quarantine keeps freed memory resident
        const long grown = hours > 0 ? residentKb() - before : m_eightHoursGrownKb;
        QVERIFY2(grown * 1024 <= long(limit), qPrintable(QStringLiteral("grew %1 kB").arg(grown)));
#else
        Q_UNUSED(before);
#endif
        // The oldest hour is still there, coarser.
        dvs::EnvelopeSeries series;
        history.envelope(kEnd - 8 * kHourMs, kEnd - 7 * kHourMs, 100, &series);
        QVERIFY(series[0].points.size() >= 90);
    }
}

void TestTrendHistory::clockSetBack_data()
{
    QTest::addColumn<qint64>("stepMs");
    QTest::addColumn<bool>("moved");
    // A jitter of the clock keeps the last time; the clock set back moves the history with it.
    QTest::newRow("half a second") << qint64(500) << false;
    QTest::newRow("an hour") << kHourMs << true;
}

void TestTrendHistory::clockSetBack()
{
    QFETCH(qint64, stepMs);
    QFETCH(bool, moved);
    dvs::TrendHistory history;
    feed(&history, 0.25, 1000); // a quarter of an hour at 1 Hz
    const qint64 before = history.lastTime();
    dvs::StatusReadings values {};
    values.fill(5);
    const qint64 now = before - stepMs;
    history.append(now, values);
    QCOMPARE(history.lastTime(), moved ? now : before);
    QVERIFY(history.firstTime() <= history.lastTime());

    // The live view of 10 min, ending at the clock's now, shows the frames
    // before the step and the new one.
    dvs::EnvelopeSeries series;
    history.envelope(now + 1000 - 10 * 60'000, now + 1000, 600, &series);
    QVERIFY2(series[0].points.size() >= 590, qPrintable(QString::number(series[0].points.size())));
    QCOMPARE(series[0].points.first().y(), kBase);
    double lowest = 1e300;
    for (const QPointF &p : series[0].points)
        lowest = std::min(lowest, p.y());
    QCOMPARE(lowest, 5.0);
}

void TestTrendHistory::nothingBeforeTheFirstFrameNorAcrossAGap_data()
{
    QTest::addColumn<QVector<Run>>("runs");
    QTest::addColumn<qint64>("span");
    const qint64 line = kLineRateFrameMs;
    QTest::newRow("two single refreshes 5 s apart, 1 min")
        << QVector<Run> {{-13'300, -13'300, 1}, {-8'300, -8'300, 1}} << qint64(60'000);
    QTest::newRow("auto refresh paused for 20 s, 1 min")
        << QVector<Run> {{-50'000, -35'000, 1000}, {-15'000, 0, 1000}} << qint64(60'000);
    QTest::newRow("first frame inside a bucket, 10 min") << QVector<Run> {{-200'370, 0, 1000}} << qint64(600'000);
    QTest::newRow("flood, port closed for 10 min, 1 h")
        << QVector<Run> {{-50 * 60'000, -30 * 60'000, line}, {-20 * 60'000, 0, line}} << kHourMs;
    QTest::newRow("1 Hz, port closed for 2 h, 8 h")
        << QVector<Run> {{-8 * kHourMs + 4321, -5 * kHourMs + 4321, 1000}, {-3 * kHourMs + 4321, 0, 1000}}
        << 8 * kHourMs;
}

// Two single refreshes 5 s apart once drew every curve flat from the last
// 10-second boundary before the first frame, and across the time between:
// readings that never happened.
void TestTrendHistory::nothingBeforeTheFirstFrameNorAcrossAGap()
{
    QFETCH(QVector<Run>, runs);
    QFETCH(qint64, span);
    dvs::TrendHistory history;
    feedRuns(&history, runs);
    QCOMPARE(history.gapCount(), qint64(runs.size() - 1));
    dvs::EnvelopeSeries series;
    for (int columns : {700, 1000, 1920}) {
        history.envelope(kEnd + 1000 - span, kEnd + 1000, columns, &series);
        for (const dvs::Trace &trace : series) {
            const QVector<QPointF> &points = trace.points;
            QVERIFY(!points.isEmpty());
            QCOMPARE(trace.runStarts.size(), runs.size() - 1);
            QVERIFY2(points.first().x() >= double(history.firstTime()),
                qPrintable(QStringLiteral("%1 ms before the first frame")
                               .arg(double(history.firstTime()) - points.first().x())));
            QVERIFY(points.last().x() <= double(history.lastTime()));
            // Each run's points lie within its frames' time.
            for (int r = 0; r < runs.size(); ++r) {
                const int first = r == 0 ? 0 : trace.runStarts.at(r - 1);
                const int end = r + 1 < runs.size() ? trace.runStarts.at(r) : points.size();
                QVERIFY(end > first);
                QVERIFY(points.at(first).x() >= double(kEnd + runs.at(r).from));
                QVERIFY(points.at(end - 1).x() <= double(kEnd + runs.at(r).to));
            }
        }
    }
}

QTEST_MAIN(TestTrendHistory)
#include "tst_trendhistory.moc"
