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

private:
    dvs::TrendHistory m_eightHours;
};

void TestTrendHistory::initTestCase()
{
    // Eight hours at line rate, spikes at ages that each tier holds last.
    feed(&m_eightHours, 8, kLineRateFrameMs, {20'000, 20 * 60'000, 3 * kHourMs, qint64(7.5 * kHourMs)});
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
    for (const QVector<QPointF> &curve : series) {
        QCOMPARE(curve.size(), 10);
        for (int i = 0; i < 10; ++i)
            QCOMPARE(curve.at(i), QPointF(double(kEnd + i * 1000 + 500), double(i)));
    }
    // Two columns: each the minimum and maximum of its five frames.
    history.envelope(kEnd, kEnd + 10'000, 2, &series);
    QCOMPARE(series[0],
        (QVector<QPointF> {
            {double(kEnd + 2500), 0}, {double(kEnd + 2500), 4}, {double(kEnd + 7500), 5}, {double(kEnd + 7500), 9}}));
    // Nothing outside the frames' time.
    history.envelope(kEnd - 5000, kEnd, 10, &series);
    QVERIFY(series[0].isEmpty());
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
        QVERIFY2(!series[size_t(kSpike)].isEmpty(), "the view shows data");
        QCOMPARE(maximumOf(series[size_t(kSpike)]), kSpikeValue);
        // The others stay flat.
        QCOMPARE(maximumOf(series[0]), kBase);
    }
}

void TestTrendHistory::columnsBoundThePoints()
{
    dvs::EnvelopeSeries series;
    m_eightHours.envelope(kEnd - 8 * kHourMs, kEnd, 1000, &series);
    for (const QVector<QPointF> &curve : series) {
        QVERIFY(curve.size() <= 2000);
        QVERIFY(curve.size() >= 900); // every column that holds frames shows
        QVERIFY(std::is_sorted(curve.begin(), curve.end(), [](QPointF a, QPointF b) { return a.x() < b.x(); }));
    }
}

void TestTrendHistory::memoryStaysBounded_data()
{
    QTest::addColumn<double>("hours");
    QTest::addColumn<qint64>("stepMs");
    QTest::newRow("8 h at line rate") << 8.0 << kLineRateFrameMs;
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
        dvs::TrendHistory history;
        feed(&history, hours, stepMs);
        QVERIFY2(history.memoryBytes() <= limit, qPrintable(QString::number(history.memoryBytes())));
        // No ring holds room beyond its capacity.
        size_t designed = size_t(dvs::TrendHistory::kRawCapacity) * sizeof(dvs::TrendHistory::Frame);
        for (int capacity : dvs::TrendHistory::kTierCapacity)
            designed += size_t(capacity) * sizeof(dvs::TrendHistory::Bucket);
        QVERIFY2(history.memoryBytes() <= designed,
            qPrintable(QStringLiteral("%1 > %2").arg(history.memoryBytes()).arg(designed)));
#ifndef __SANITIZE_ADDRESS__ // whose quarantine keeps freed memory resident
        const long grown = residentKb() - before;
        QVERIFY2(grown * 1024 <= long(limit), qPrintable(QStringLiteral("grew %1 kB").arg(grown)));
#else
        Q_UNUSED(before);
#endif
        // The oldest hour is still there, coarser.
        dvs::EnvelopeSeries series;
        history.envelope(kEnd - 8 * kHourMs, kEnd - 7 * kHourMs, 100, &series);
        QVERIFY(series[0].size() >= 90);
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
    QVERIFY2(series[0].size() >= 590, qPrintable(QString::number(series[0].size())));
    QCOMPARE(series[0].first().y(), kBase);
    double lowest = 1e300;
    for (const QPointF &p : series[0])
        lowest = std::min(lowest, p.y());
    QCOMPARE(lowest, 5.0);
}

QTEST_MAIN(TestTrendHistory)
#include "tst_trendhistory.moc"
