#include "chart/trendhistory.h"

#include <algorithm>
#include <limits>

namespace dvs {

namespace {

const int kReadings = dvs::kStatusFieldCount;

qint64 floorTo(qint64 t, qint64 step)
{
    const qint64 q = t / step;
    return (t % step < 0 ? q - 1 : q) * step;
}

} // namespace

template<typename T> void TrendHistory::Ring<T>::push(const T &item)
{
    if (items.size() < capacity) {
        // Grown in steps as a vector would, but never past the capacity.
        if (items.size() == items.capacity())
            items.reserve(std::min(capacity, std::max<size_t>(1024, items.capacity() * 2)));
        items.push_back(item);
        return;
    }
    items[head] = item;
    head = (head + 1) % capacity;
}

TrendHistory::TrendHistory(QObject *parent)
    : QObject(parent)
{
    m_raw.capacity = kRawCapacity;
    for (int i = 0; i < kTierCount; ++i)
        m_tiers[size_t(i)].ring.capacity = size_t(kTierCapacity[i]);
}

void TrendHistory::appendSample(const dvs::StatusSample &sample)
{
    append(sample.received.toMSecsSinceEpoch(), sample.values);
}

void TrendHistory::append(qint64 t, const dvs::StatusReadings &values)
{
    if (m_frames == 0)
        m_firstTime = t;
    else if (t < m_lastTime - kClockStepMs)
        shiftBy(t - m_lastTime);
    else
        t = std::max(t, m_lastTime);
    m_lastTime = t;
    ++m_frames;

    Frame frame;
    frame.t = t;
    for (int i = 0; i < kReadings; ++i)
        frame.v[i] = float(values[size_t(i)]);
    m_raw.push(frame);
    m_rawSize = m_raw.size();

    for (int k = 0; k < kTierCount; ++k) {
        Tier &tier = m_tiers[size_t(k)];
        const qint64 start = floorTo(t, kTierBucketMs[k]);
        if (tier.hasOpen && tier.open.start == start) {
            for (int i = 0; i < kReadings; ++i) {
                tier.open.lo[i] = std::min(tier.open.lo[i], frame.v[i]);
                tier.open.hi[i] = std::max(tier.open.hi[i], frame.v[i]);
            }
            continue;
        }
        if (tier.hasOpen)
            tier.ring.push(tier.open);
        tier.open.start = start;
        std::copy(frame.v, frame.v + kReadings, tier.open.lo);
        std::copy(frame.v, frame.v + kReadings, tier.open.hi);
        tier.hasOpen = true;
    }
}

// The clock was set back: what is kept moves with it, so that the view,
// which ends at the clock's now, keeps showing the history before the step.
void TrendHistory::shiftBy(qint64 delta)
{
    for (Frame &frame : m_raw.items)
        frame.t += delta;
    for (Tier &tier : m_tiers) {
        for (Bucket &bucket : tier.ring.items)
            bucket.start += delta;
        tier.open.start += delta;
    }
    m_firstTime += delta;
    m_lastTime += delta;
}

size_t TrendHistory::memoryBytes() const
{
    size_t bytes = m_raw.items.capacity() * sizeof(Frame);
    for (const Tier &tier : m_tiers)
        bytes += tier.ring.items.capacity() * sizeof(Bucket);
    return bytes;
}

struct TrendHistory::Columns {
    qint64 from, to;
    int count;
    std::vector<float> lo, hi; // count x readings
    std::vector<bool> filled;

    Columns(qint64 f, qint64 t, int n)
        : from(f)
        , to(t)
        , count(n)
        , lo(size_t(n) * kReadings, std::numeric_limits<float>::max())
        , hi(size_t(n) * kReadings, std::numeric_limits<float>::lowest())
        , filled(size_t(n), false)
    { }
    int columnOf(qint64 t) const { return int((t - from) * count / (to - from)); }
    void add(qint64 t, const float *low, const float *high)
    {
        const int c = columnOf(t);
        filled[size_t(c)] = true;
        float *l = &lo[size_t(c) * kReadings];
        float *h = &hi[size_t(c) * kReadings];
        for (int i = 0; i < kReadings; ++i) {
            l[i] = std::min(l[i], low[i]);
            h[i] = std::max(h[i], high[i]);
        }
    }
};

namespace {

qint64 startOf(const TrendHistory::Frame &frame) { return frame.t; }
qint64 startOf(const TrendHistory::Bucket &bucket) { return bucket.start; }
void addTo(TrendHistory::Columns *columns, const TrendHistory::Frame &frame)
{
    columns->add(frame.t, frame.v, frame.v);
}
void addTo(TrendHistory::Columns *columns, const TrendHistory::Bucket &bucket)
{
    columns->add(bucket.start, bucket.lo, bucket.hi);
}

} // namespace

template<typename T> void TrendHistory::collect(const Ring<T> &ring, qint64 from, qint64 to, Columns *columns) const
{
    // The first entry at or after `from`, by binary search over the ring's order.
    size_t lowIndex = 0, highIndex = ring.size();
    while (lowIndex < highIndex) {
        const size_t mid = (lowIndex + highIndex) / 2;
        if (startOf(ring.at(mid)) < from)
            lowIndex = mid + 1;
        else
            highIndex = mid;
    }
    for (size_t i = lowIndex; i < ring.size(); ++i) {
        const T &item = ring.at(i);
        if (startOf(item) >= to)
            break;
        addTo(columns, item);
    }
}

qint64 TrendHistory::oldestOf(int tier) const
{
    if (tier < 0)
        return m_raw.size() ? m_raw.at(0).t : std::numeric_limits<qint64>::max();
    const Tier &t = m_tiers[size_t(tier)];
    if (t.ring.size())
        return t.ring.at(0).start;
    return t.hasOpen ? t.open.start : std::numeric_limits<qint64>::max();
}

void TrendHistory::envelope(qint64 from, qint64 to, int columnCount, EnvelopeSeries *out) const
{
    for (QVector<QPointF> &series : *out)
        series.clear();
    if (to <= from || columnCount <= 0 || isEmpty())
        return;
    Columns columns(from, to, columnCount);
    const qint64 columnMs = (to - from) / columnCount;
    // The finest tier whose buckets fit in a column; the frames themselves
    // (tier -1) when even the finest buckets are wider.
    int finest = -1;
    while (finest + 1 < kTierCount && kTierBucketMs[finest + 1] <= columnMs)
        ++finest;
    // From the newest end back: each tier serves what it still holds, the
    // next coarser one what lies before that.
    qint64 end = to;
    for (int k = finest; k < kTierCount && end > from; ++k) {
        const qint64 start = std::max(from, oldestOf(k));
        if (start >= end)
            continue;
        if (k < 0) {
            collect(m_raw, start, end, &columns);
        } else {
            const Tier &tier = m_tiers[size_t(k)];
            collect(tier.ring, start, end, &columns);
            if (tier.hasOpen && tier.open.start >= start && tier.open.start < end)
                addTo(&columns, tier.open);
        }
        end = start;
    }

    const double width = double(to - from) / columnCount;
    for (int c = 0; c < columnCount; ++c) {
        if (!columns.filled[size_t(c)])
            continue;
        const double x = double(from) + (c + 0.5) * width;
        const float *lo = &columns.lo[size_t(c) * kReadings];
        const float *hi = &columns.hi[size_t(c) * kReadings];
        for (int i = 0; i < kReadings; ++i) {
            QVector<QPointF> &series = (*out)[size_t(i)];
            series.append(QPointF(x, double(lo[i])));
            if (hi[i] != lo[i])
                series.append(QPointF(x, double(hi[i])));
        }
    }
}

} // namespace dvs
