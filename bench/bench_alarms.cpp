// The alarm engine's cost per reading: a status sample of nineteen readings
// judged against limits on every reading, as the panel does for each frame.
// Items are readings, so the rate reads as readings per second.
#include <benchmark/benchmark.h>

#include "alarms/alarmengine.h"
#include "alarms/alarmjournal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <limits>
#include <vector>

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

// Every reading chatters across a hi limit at its median, 200 samples a
// second, into the journal (flushed and synced once per simulated second, as
// its timer does): the argument is the chatter limit, 0 telling every change
// (as before chatter was summed up). Counters per simulated second: the
// journal's bytes and the transitions told.
void BM_ChatterIntoTheJournal(benchmark::State &state)
{
    QTemporaryDir dir;
    qint64 nowMs = 0;
    const QDateTime origin = QDateTime::currentDateTime();
    dvs::AlarmEngine engine(dvs::AlarmClock {[&] { return nowMs; }, [&] { return origin.addMSecs(nowMs); }});
    engine.setChatterLimit(int(state.range(0)));
    dvs::AlarmJournal journal(dir.path());
    journal.setMaxDayBytes(std::numeric_limits<qint64>::max());
    journal.watch(&engine);
    qint64 told = 0;
    QObject::connect(&engine, &dvs::AlarmEngine::transition, [&told] { ++told; });
    dvs::AlarmLimits limits {};
    for (dvs::ReadingLimits &l : limits)
        l.hi = 0;
    engine.setLimits(limits);
    std::vector<dvs::StatusSample> samples = quietSamples();
    for (size_t n = 0; n < samples.size(); ++n)
        samples[n].values.fill(n % 2 ? 0.1 : -0.1);
    qint64 simulatedMs = 0;
    for (auto _ : state) {
        for (size_t n = 0; n < 200; ++n) {
            dvs::StatusSample &s = samples[n];
            s.monotonicMs = nowMs = simulatedMs += 5;
            s.received = origin.addMSecs(nowMs);
            engine.evaluate(s);
        }
        engine.poll();
        journal.flush();
    }
    qint64 bytes = 0;
    for (const QFileInfo &file : QDir(dir.path()).entryInfoList(QDir::Files))
        bytes += file.size();
    const double seconds = simulatedMs / 1000.0;
    state.counters["journal_bytes_per_s"] = bytes / seconds;
    state.counters["told_per_s"] = told / seconds;
    state.SetItemsProcessed(state.iterations() * 200 * dvs::kStatusFieldCount);
}

} // namespace

BENCHMARK(BM_JudgeEveryReadingLimited);
BENCHMARK(BM_JudgeNothingLimited);
BENCHMARK(BM_JudgeEveryReadingChattering);
BENCHMARK(BM_ChatterIntoTheJournal)->Arg(0)->Arg(dvs::AlarmEngine::kDefaultChatterLimit)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
