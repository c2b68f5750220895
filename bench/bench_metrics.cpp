// The bridge's metrics page made once: what a scrape costs the bridge before
// the HTTP around it (tools/bench-metrics.sh measures the whole scrape on
// the running bridge). Bytes are the page's.
#include <benchmark/benchmark.h>

#include "alarms/alarmengine.h"
#include "bridge/bridgemetrics.h"

namespace {

void page(benchmark::State &state)
{
    dvs::AlarmEngine engine;
    dvs::BridgeMetrics metrics(QStringLiteral("plant1"), QStringLiteral("m07"), QStringLiteral("1.0"));
    metrics.watchAlarms(&engine);
    dvs::StatusSample sample;
    for (int n = 0; n < 300; ++n) {
        for (int i = 0; i < dvs::kStatusFieldCount; ++i)
            sample.values[size_t(i)] = 20 + (n * 7 + i * 3) % 50 / 10.0;
        sample.monotonicMs = n * 5;
        metrics.addStatus(sample);
    }
    dvs::ParameterSample p;
    p.setPoints = {120, 100, 100, 800};
    metrics.setSetPoints(p);
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray text = metrics.exposition(2000);
        bytes += text.size();
        benchmark::DoNotOptimize(text.constData());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(page);

} // namespace

BENCHMARK_MAIN();
