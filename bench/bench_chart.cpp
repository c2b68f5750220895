// The trend chart's history and window, and the recorder: readings appended
// per second, one redraw of a full 8 h span offscreen, and a recorded row.
#include <QApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>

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

// The live view moved on by one pixel column, as the chart does under the
// flood: the span (the argument, 0 for 1 min to 3 for 8 h) full of line-rate
// frames and frames arriving at line rate; each iteration waits, untimed, for
// the next column, hands the history the frames that came meanwhile and
// times the move (the pictures shifted, the new columns drawn, shown). The
// counter "whole" is the share of plots drawn whole instead of moved.
void BM_MoveOneColumn(benchmark::State &state)
{
    const int span = int(state.range(0));
    dvs::TrendHistory history;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 spanMs = dvs::TrendWindow::kSpansMs[span];
    qint64 i = 0;
    auto feedUpTo = [&](qint64 end) {
        for (; now - spanMs + i * 1000 / 217 < end; ++i)
            history.append(now - spanMs + i * 1000 / 217, readingsFor(i));
    };
    feedUpTo(now);
    dvs::TrendWindow window(&history);
    window.resize(1000, 760);
    window.show();
    window.setPaused(true); // only the benchmark's moves
    window.setSpan(span);
    QApplication::processEvents();
    window.redraw();
    const qint64 plotsBefore = window.plotsDrawnWhole(), picturesBefore = window.redrawCount();
    for (auto _ : state) {
        state.PauseTiming();
        const qint64 column = window.columnMs();
        const qint64 next = (QDateTime::currentMSecsSinceEpoch() / column + 1) * column + 1;
        while (QDateTime::currentMSecsSinceEpoch() < next)
            QThread::msleep(quint64(std::max<qint64>(1, next - QDateTime::currentMSecsSinceEpoch())));
        feedUpTo(QDateTime::currentMSecsSinceEpoch());
        QApplication::processEvents();
        state.ResumeTiming();
        window.advance();
        QApplication::processEvents();
    }
    const qint64 pictures = window.redrawCount() - picturesBefore;
    state.counters["whole"] =
        pictures ? double(window.plotsDrawnWhole() - plotsBefore) / double(pictures * dvs::TrendWindow::kPlotCount) : 0;
}
// A column is 66 ms at 1 min and 32 s at 8 h: fewer moves at the longer spans.
BENCHMARK(BM_MoveOneColumn)->Arg(0)->Iterations(60)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveOneColumn)->Arg(1)->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveOneColumn)->Arg(2)->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveOneColumn)->Arg(3)->Iterations(2)->Unit(benchmark::kMillisecond);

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
