// The trend chart's history and window, and the recorder: readings appended
// per second, one redraw of a full 8 h span offscreen, and a recorded row.
#include <QApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "chart/trendhistory.h"
#include "chart/trendwindow.h"
#include "record/csvrecorder.h"

namespace {

const qint64 kLineRateFrameMs = 1000 / 217;

dvs::StatusReadings readingsFor(qint64 i)
{
    dvs::StatusReadings values {};
    for (int k = 0; k < dvs::kStatusFieldCount; ++k)
        values[size_t(k)] = 20.0 + double((i * 7 + k * 13) % 100) * 0.1;
    return values;
}

// Frames at line rate into a history that has run for 8 h already, so that
// every ring is full and each frame also drops the oldest.
void BM_HistoryAppend(benchmark::State &state)
{
    dvs::TrendHistory history;
    const qint64 start = QDateTime::currentMSecsSinceEpoch() - 8 * 3'600'000;
    qint64 i = 0;
    for (; i < 8 * 3600 * 217; ++i)
        history.append(start + i * kLineRateFrameMs, readingsFor(i));
    const dvs::StatusReadings values = readingsFor(1);
    for (auto _ : state) {
        history.append(start + i * kLineRateFrameMs, values);
        ++i;
    }
    state.counters["readings/s"] =
        benchmark::Counter(double(state.iterations()) * dvs::kStatusFieldCount, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HistoryAppend);

// The window at its opening size, offscreen, on 8 h of line-rate frames
// ending now: the envelope of the whole span, the curves' samples, and the
// four plots painted.
void BM_RedrawEightHours(benchmark::State &state)
{
    dvs::TrendHistory history;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 start = now - 8 * 3'600'000;
    for (qint64 i = 0; start + i * kLineRateFrameMs < now; ++i)
        history.append(start + i * kLineRateFrameMs, readingsFor(i));
    dvs::TrendWindow window(&history);
    window.show();
    window.setPaused(true); // only the benchmark's redraws
    window.setSpan(3);
    QApplication::processEvents();
    for (auto _ : state)
        window.redraw();
}
BENCHMARK(BM_RedrawEightHours)->Unit(benchmark::kMillisecond);

// One status frame through the recorder: its row formatted and buffered
// (the file written once a second, as while recording).
void BM_RecordRow(benchmark::State &state)
{
    QTemporaryDir dir;
    dvs::ReadingStream stream;
    dvs::CsvRecorder recorder;
    if (!recorder.start(dir.filePath("bench.csv"), &stream)) {
        state.SkipWithError("cannot record");
        return;
    }
    dvs::StatusSample sample;
    sample.values = readingsFor(3);
    sample.received = QDateTime::currentDateTime();
    qint64 i = 0;
    for (auto _ : state) {
        recorder.append(sample);
        if (++i % 217 == 0)
            QCoreApplication::processEvents(); // lets the flush timer fire
    }
    recorder.stop();
}
BENCHMARK(BM_RecordRow)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
