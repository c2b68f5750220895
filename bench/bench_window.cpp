// Status frames shown per second by the real main window: the hex text in the
// log box, the nineteen value labels and the two debug lines, reached through
// the window's meta-object as the link's signal reaches it. Runs under the
// offscreen platform; the debug lines are counted, not printed, so that the
// terminal's speed stays out of the figure.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QVector>

#include "device/protocol.h"
#include "panel/widget.h"

namespace {

// Frames that differ in every reading, so that no label keeps its text.
constexpr int kDistinctFrames = 64;
constexpr int kStatusPayloadLength = 46;

qint64 debugLines = 0;

void countDebugLine(QtMsgType type, const QMessageLogContext &, const QString &)
{
    if (type == QtDebugMsg)
        ++debugLines;
}

QVector<QByteArray> statusFrames()
{
    QVector<QByteArray> frames;
    for (int n = 0; n < kDistinctFrames; ++n) {
        QByteArray payload(kStatusPayloadLength, '\0');
        for (int i = 0; i < payload.size(); ++i)
            payload[i] = char((n * 37 + i * 11) & 0xFF);
        frames.append(dvs::responseFrame(dvs::kStatusQuery, payload));
    }
    return frames;
}

void showFrame(Widget *window, const QByteArray &frame)
{
    QMetaObject::invokeMethod(window, "processResponse", Qt::DirectConnection, Q_ARG(QByteArray, frame));
}

// processResponse alone, as when frames arrive faster than the window paints.
void BM_ProcessStatusFrame(benchmark::State &state)
{
    const QVector<QByteArray> frames = statusFrames();
    Widget window;
    window.show();
    QCoreApplication::processEvents();
    const qint64 linesBefore = debugLines;
    qint64 shown = 0;
    for (auto _ : state)
        showFrame(&window, frames[int(shown++ % kDistinctFrames)]);
    if (debugLines - linesBefore != 2 * shown)
        state.SkipWithError("not every frame reached the status display");
    state.SetItemsProcessed(shown);
    state.counters["frames/s"] = benchmark::Counter(double(shown), benchmark::Counter::kIsRate);
}

// Each frame followed by the event loop's turn, which repaints what changed:
// the case of the line, where every frame arrives on its own.
void BM_ProcessStatusFrameAndRepaint(benchmark::State &state)
{
    const QVector<QByteArray> frames = statusFrames();
    Widget window;
    window.show();
    QCoreApplication::processEvents();
    qint64 shown = 0;
    for (auto _ : state) {
        showFrame(&window, frames[int(shown++ % kDistinctFrames)]);
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(shown);
    state.counters["frames/s"] = benchmark::Counter(double(shown), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_ProcessStatusFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProcessStatusFrameAndRepaint)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(countDebugLine);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
