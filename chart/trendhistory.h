// Every status reading since the panel started, kept for the trend chart in
// bounded memory: the recent frames whole, older time as minimum/maximum
// envelopes of fixed buckets (0.1 s, 1 s, 10 s), so that a spike of a single
// frame stays visible at any span and zoom. Each tier is a ring of fixed
// capacity; the oldest entries of a tier drop out when it is full.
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
// column's minimum, then its maximum) where they differ.
using EnvelopeSeries = std::array<QVector<QPointF>, dvs::kStatusFieldCount>;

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

    // Adds the entries of one ring that start within [from, to) to the columns.
    template<typename T> void collect(const Ring<T> &ring, qint64 from, qint64 to, Columns *columns) const;

    qint64 oldestOf(int tier) const; // -1: the frames; the largest time when empty
    void shiftBy(qint64 delta);

    Ring<Frame> m_raw;
    std::array<Tier, kTierCount> m_tiers;
    size_t m_rawSize = 0;
    qint64 m_firstTime = 0;
    qint64 m_lastTime = 0;
    qint64 m_frames = 0;
};

} // namespace dvs
