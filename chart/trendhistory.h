// Every status reading since the panel started, kept for the trend chart in
// bounded memory: the recent frames whole, older time as minimum/maximum
// envelopes of fixed buckets (0.1 s, 1 s, 10 s), so that a spike of a single
// frame stays visible at any span and zoom. Each tier is a ring of fixed
// capacity; the oldest entries of a tier drop out when it is full. Times in
// which no frame came (the port closed, the refresh paused) are kept as gaps,
// so that a view shows nothing there and nothing before the first frame.
#pragma once

#include <QObject>
#include <QPointF>
#include <QVector>

#include <array>
#include <vector>

#include "device/protocol.h"
#include "device/readingstream.h"

namespace dvs {

// Points for one curve: per column of the view one point, or two (the
// column's minimum, then its maximum) where they differ. A run of points
// ends where a gap lies between two columns; the curve is not drawn across it.
struct Trace {
    QVector<QPointF> points;
    QVector<int> runStarts; // indices of the points that begin a run after a gap (never 0)
};
using EnvelopeSeries = std::array<Trace, dvs::kStatusFieldCount>;

class TrendHistory : public QObject
{
    Q_OBJECT

public:
    // Frames kept whole (5 min at the line's 217 frames/s, 18 h at 1 Hz)
    // and the time each envelope tier reaches back at least.
    static constexpr int kRawCapacity = 65536;
    static constexpr int kTierCount = 3;
    static constexpr qint64 kTierBucketMs[kTierCount] = {100, 1000, 10000};
    static constexpr int kTierCapacity[kTierCount] = {36000, 86400, 60480}; // 1 h, 24 h, 7 days
    // Two frames further apart than this have a gap between them: the time
    // after which the panel marks its readings stale. The auto refresh asks
    // once a second, the flooding module sends 217 frames a second.
    static constexpr qint64 kGapMs = 3000;
    // The gaps kept: one every 37 s for the week the coarsest tier reaches.
    static constexpr int kGapCapacity = 16384;

    explicit TrendHistory(QObject *parent = nullptr);

    // One frame at wall-clock time t (ms since the epoch). A time a little
    // earlier than the last one counts as the last one, so that the history
    // stays in order; a step back of more than kClockStepMs (the clock set
    // back) moves the whole history back by the step.
    static constexpr qint64 kClockStepMs = 1000;
    void append(qint64 t, const dvs::StatusReadings &values);

    bool isEmpty() const { return m_rawSize == 0; }
    qint64 firstTime() const { return m_firstTime; }
    qint64 lastTime() const { return m_lastTime; }
    qint64 frameCount() const { return m_frames; }
    qint64 gapCount() const { return qint64(m_gaps.size()); }
    // The bytes held by the rings now (they grow to their capacity, never beyond).
    size_t memoryBytes() const;

    // The readings over [from, to) in `columns` equal columns of time, each
    // column as its minimum and maximum, from the finest tier that resolves a
    // column and reaches back far enough (older parts from coarser tiers).
    void envelope(qint64 from, qint64 to, int columns, EnvelopeSeries *out) const;

public slots:
    void appendSample(const dvs::StatusSample &sample);

public:
    // Public for the helpers beside the class that read them.
    struct Frame {
        qint64 t;
        float v[dvs::kStatusFieldCount];
    };
    struct Bucket {
        qint64 start;
        float lo[dvs::kStatusFieldCount];
        float hi[dvs::kStatusFieldCount];
    };
    struct Gap {
        qint64 from; // the last frame before it
        qint64 to;   // the first frame after it
    };
    struct Columns;

private:
    template<typename T> struct Ring {
        std::vector<T> items;
        size_t capacity = 0;
        size_t head = 0; // index of the oldest once full
        size_t size() const { return items.size(); }
        const T &at(size_t i) const { return items[(head + i) % items.size()]; }
        void push(const T &item);
    };
    struct Tier {
        Ring<Bucket> ring;
        Bucket open {};
        bool hasOpen = false;
    };

    // The index of the first entry of a ring (in time order) for which
    // before(entry) is false.
    template<typename T, typename Before> static size_t partitionPoint(const Ring<T> &ring, Before before);
    // Adds the entries of one ring that start within [from, to) to the columns.
    template<typename T> void collect(const Ring<T> &ring, qint64 from, qint64 to, Columns *columns) const;

    qint64 oldestOf(int tier) const; // -1: the frames; the largest time when empty
    void shiftBy(qint64 delta);

    Ring<Frame> m_raw;
    Ring<Gap> m_gaps;
    std::array<Tier, kTierCount> m_tiers;
    size_t m_rawSize = 0;
    qint64 m_firstTime = 0;
    qint64 m_lastTime = 0;
    qint64 m_frames = 0;
};

} // namespace dvs
