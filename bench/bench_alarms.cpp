// The alarm engine's cost per reading: a status sample of nineteen readings
// judged against limits on every reading, as the panel does for each frame.
// Items are readings, so the rate reads as readings per second.
#include <benchmark/benchmark.h>

#include "alarms/alarmengine.h"

#include <QCoreApplication>

namespace {

dvs::AlarmLimits everyReadingLimited()
{
    dvs::AlarmLimits limits {};
    for (dvs::ReadingLimits &l : limits) {
        l.lolo = -1000;
        l.lo = -500;
        l.hi = 500;
        l.hihi = 1000;
        l.deadband = 1;
        l.onDelaySeconds = 2;
        l.offDelaySeconds = 2;
    }
    return limits;
}

// Samples that wander inside the limits: the usual case, nothing raised.
std::vector<dvs::StatusSample> quietSamples()
{
    std::vector<dvs::StatusSample> samples(256);
    for (size_t n = 0; n < samples.size(); ++n) {
        for (int i = 0; i < dvs::kStatusFieldCount; ++i)
            samples[n].values[size_t(i)] = double((n * 37 + size_t(i) * 11) % 800) - 400;
        samples[n].monotonicMs = qint64(n) * 5;
        samples[n].received = QDateTime::fromMSecsSinceEpoch(qint64(n) * 5);
    }
    return samples;
}

void judge(benchmark::State &state, const dvs::AlarmLimits &limits, std::vector<dvs::StatusSample> samples)
{
    qint64 nowMs = 0;
    dvs::AlarmEngine engine(dvs::AlarmClock {[&] { return nowMs; }, [] { return QDateTime(); }});
    engine.setLimits(limits);
    qint64 readings = 0;
    qint64 t = 0;
    for (auto _ : state) {
        for (dvs::StatusSample &s : samples) {
            s.monotonicMs = t += 5;
            engine.evaluate(s);
        }
        readings += qint64(samples.size()) * dvs::kStatusFieldCount;
    }
    state.SetItemsProcessed(readings);
}

void BM_JudgeEveryReadingLimited(benchmark::State &state) { judge(state, everyReadingLimited(), quietSamples()); }

void BM_JudgeNothingLimited(benchmark::State &state) { judge(state, dvs::AlarmLimits {}, quietSamples()); }

// Every reading crosses its hi limit and comes back each sample, with no
// delay: a transition (and its signal, unconnected) on every reading.
void BM_JudgeEveryReadingChattering(benchmark::State &state)
{
    dvs::AlarmLimits limits {};
    for (dvs::ReadingLimits &l : limits)
        l.hi = 0;
    std::vector<dvs::StatusSample> samples = quietSamples();
    for (size_t n = 0; n < samples.size(); ++n)
        samples[n].values.fill(n % 2 ? 1 : -1);
    judge(state, limits, samples);
}

} // namespace

BENCHMARK(BM_JudgeEveryReadingLimited);
BENCHMARK(BM_JudgeNothingLimited);
BENCHMARK(BM_JudgeEveryReadingChattering);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
