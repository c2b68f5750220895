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
    if (++head == capacity)
        head = 0;
}

TrendHistory::TrendHistory(QObject *parent)
    : QObject(parent)
{
    m_raw.capacity = kRawCapacity;
    m_gaps.capacity = kGapCapacity;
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
    else if (t - m_lastTime > kGapMs)
        m_gaps.push(Gap {m_lastTime, t});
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
        // Most frames fall into the open bucket (on the tier's grid): no division for them.
        if (tier.hasOpen && t >= tier.open.start && t - tier.open.start < kTierBucketMs[k]) {
            for (int i = 0; i < kReadings; ++i) {
                tier.open.lo[i] = std::min(tier.open.lo[i], frame.v[i]);
                tier.open.hi[i] = std::max(tier.open.hi[i], frame.v[i]);
            }
            continue;
        }
        if (tier.hasOpen)
            tier.ring.push(tier.open);
        tier.open.start = floorTo(t, kTierBucketMs[k]);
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
    for (int k = 0; k < kTierCount; ++k) {
        Tier &tier = m_tiers[size_t(k)];
        for (Bucket &bucket : tier.ring.items)
            bucket.start += delta;
        tier.open.start += delta;
        // Moved off its tier's grid, the open bucket takes no more frames.
        if (tier.hasOpen && floorTo(tier.open.start, kTierBucketMs[k]) != tier.open.start) {
            tier.ring.push(tier.open);
            tier.hasOpen = false;
        }
    }
    for (Gap &gap : m_gaps.items) {
        gap.from += delta;
        gap.to += delta;
    }
    m_firstTime += delta;
    m_lastTime += delta;
}

size_t TrendHistory::memoryBytes() const
{
    size_t bytes = m_raw.items.capacity() * sizeof(Frame) + m_gaps.items.capacity() * sizeof(Gap);
    for (const Tier &tier : m_tiers)
        bytes += tier.ring.items.capacity() * sizeof(Bucket);
    return bytes;
}

struct TrendHistory::Columns {
    qint64 from, to;
    int count;
    std::vector<float> lo, hi; // count x readings
    std::vector<bool> filled;
    std::vector<bool> runStart; // the first frame after a gap is in the column
    std::vector<double> x;      // where the column's points stand
    const Ring<Gap> *gaps;
    qint64 firstTime;
    size_t nextGap = 0;

    Columns(qint64 f, qint64 t, int n, const Ring<Gap> *g, qint64 first)
        : from(f)
        , to(t)
        , count(n)
        , lo(size_t(n) * kReadings, std::numeric_limits<float>::max())
        , hi(size_t(n) * kReadings, std::numeric_limits<float>::lowest())
        , filled(size_t(n), false)
        , runStart(size_t(n), false)
        , x(size_t(n))
        , gaps(g)
        , firstTime(first)
    {
        const double width = double(to - from) / count;
        for (int c = 0; c < count; ++c)
            x[size_t(c)] = double(from) + (c + 0.5) * width;
    }
    int columnOf(qint64 t) const { return int((t - from) * count / (to - from)); }
    void add(qint64 t, const float *low, const float *high)
    {
        if (t < from || t >= to)
            return;
        const int c = columnOf(t);
        filled[size_t(c)] = true;
        float *l = &lo[size_t(c) * kReadings];
        float *h = &hi[size_t(c) * kReadings];
        for (int i = 0; i < kReadings; ++i) {
            l[i] = std::min(l[i], low[i]);
            h[i] = std::max(h[i], high[i]);
        }
    }
    // The gaps from here on are looked at for buckets that start at or after t.
    void seekGaps(qint64 t)
    {
        nextGap = partitionPoint(*gaps, [t](const Gap &gap) { return gap.to <= t; });
    }
    // Where the frames of a bucket that starts at `start` begin: at its start,
    // unless that lies before the first frame or in a gap, where no frame came.
    qint64 frameTimeOf(qint64 start)
    {
        if (start < firstTime)
            return firstTime;
        while (nextGap < gaps->size() && gaps->at(nextGap).to <= start)
            ++nextGap;
        if (nextGap < gaps->size() && gaps->at(nextGap).from < start)
            return gaps->at(nextGap).to;
        return start;
    }
    // A point stands no earlier than the first frame of its run and no later
    // than the last one.
    void keepAfter(int c, qint64 t) { x[size_t(c)] = std::max(x[size_t(c)], double(t)); }
    void keepBefore(int c, qint64 t) { x[size_t(c)] = std::min(x[size_t(c)], double(t)); }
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
    columns->add(columns->frameTimeOf(bucket.start), bucket.lo, bucket.hi);
}

} // namespace

template<typename T, typename Before> size_t TrendHistory::partitionPoint(const Ring<T> &ring, Before before)
{
    size_t lowIndex = 0, highIndex = ring.size();
    while (lowIndex < highIndex) {
        const size_t mid = (lowIndex + highIndex) / 2;
        if (before(ring.at(mid)))
            lowIndex = mid + 1;
        else
            highIndex = mid;
    }
    return lowIndex;
}

template<typename T> void TrendHistory::collect(const Ring<T> &ring, qint64 from, qint64 to, Columns *columns) const
{
    columns->seekGaps(from);
    const size_t first = partitionPoint(ring, [from](const T &item) { return startOf(item) < from; });
    for (size_t i = first; i < ring.size(); ++i) {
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
    for (Trace &trace : *out) {
        trace.points.clear();
        trace.runStarts.clear();
    }
    if (to <= from || columnCount <= 0 || isEmpty())
        return;
    Columns columns(from, to, columnCount, &m_gaps, m_firstTime);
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
            if (tier.hasOpen && tier.open.start >= start && tier.open.start < end) {
                columns.seekGaps(tier.open.start);
                addTo(&columns, tier.open);
            }
        }
        end = start;
    }

    // The runs of frames: a gap wider than a column ends one and begins the
    // next; the history begins with the first frame and ends with the last.
    auto columnIn = [&](qint64 t) { return t < from ? -1 : t >= to ? columnCount : columns.columnOf(t); };
    for (size_t g = partitionPoint(m_gaps, [from](const Gap &gap) { return gap.to <= from; });
         g < m_gaps.size() && m_gaps.at(g).from < to; ++g) {
        const Gap &gap = m_gaps.at(g);
        const int before = columnIn(gap.from), after = columnIn(gap.to);
        if (after <= before)
            continue; // within one column: the view cannot show it
        if (before >= 0)
            columns.keepBefore(before, gap.from);
        if (after < columnCount) {
            columns.keepAfter(after, gap.to);
            columns.runStart[size_t(after)] = true;
        }
    }
    if (m_firstTime >= from && m_firstTime < to)
        columns.keepAfter(columns.columnOf(m_firstTime), m_firstTime);
    if (m_lastTime >= from && m_lastTime < to)
        columns.keepBefore(columns.columnOf(m_lastTime), m_lastTime);

    for (int c = 0; c < columnCount; ++c) {
        if (!columns.filled[size_t(c)])
            continue;
        const double x = columns.x[size_t(c)];
        const float *lo = &columns.lo[size_t(c) * kReadings];
        const float *hi = &columns.hi[size_t(c) * kReadings];
        for (int i = 0; i < kReadings; ++i) {
            Trace &trace = (*out)[size_t(i)];
            if (columns.runStart[size_t(c)] && !trace.points.isEmpty())
                trace.runStarts.append(trace.points.size());
            trace.points.append(QPointF(x, double(lo[i])));
            if (hi[i] != lo[i])
                trace.points.append(QPointF(x, double(hi[i])));
        }
    }
}

} // namespace dvs

#include "moc_trendhistory.cpp"
