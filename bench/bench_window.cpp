// Status frames taken per second by the real main window, each handed out by
// the window's own link as the link hands out a frame it has cut: the readings
// stream decodes it and the window writes its two debug lines, keeps it for
// the next picture and paints the labels and the log at most every 33 ms.
// Runs under the offscreen platform; the debug lines are counted, not printed,
// so that the terminal's speed stays out of the figure.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QVector>

#include "app/session.h"
#include "device/cmdserver.h"
#include "device/protocol.h"
#include "panel/apptheme.h"
#include "panel/framelog.h"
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

// The frame as the link delivers it: one emission of sig_sendResponse, which
// reaches the readings stream first and the window's processResponse after.
void showFrame(CmdServer *link, const QByteArray &frame) { emit link->sig_sendResponse(frame); }

// The emission alone, as when frames arrive faster than the window paints.
void BM_ProcessStatusFrame(benchmark::State &state)
{
    const QVector<QByteArray> frames = statusFrames();
    dvs::Session session;
    dvs::applyPanelLook();
    Widget window(session.panelParts());
    window.show();
    QCoreApplication::processEvents();
    CmdServer *link = session.link();
    const qint64 linesBefore = debugLines;
    qint64 shown = 0;
    for (auto _ : state)
        showFrame(link, frames[int(shown++ % kDistinctFrames)]);
    if (debugLines - linesBefore != 2 * shown)
        state.SkipWithError("not every frame reached the status display");
    state.SetItemsProcessed(shown);
    state.counters["frames/s"] = benchmark::Counter(double(shown), benchmark::Counter::kIsRate);
}

// Each frame followed by the event loop's turn, as on the line, where every
// frame arrives on its own; the turn paints only when a paint is due.
void BM_ProcessStatusFrameAndRepaint(benchmark::State &state)
{
    const QVector<QByteArray> frames = statusFrames();
    dvs::Session session;
    dvs::applyPanelLook();
    Widget window(session.panelParts());
    window.show();
    QCoreApplication::processEvents();
    CmdServer *link = session.link();
    qint64 shown = 0;
    for (auto _ : state) {
        showFrame(link, frames[int(shown++ % kDistinctFrames)]);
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
    dvs::showFrameLines(); // the benchmark counts the per-frame lines
    qInstallMessageHandler(countDebugLine);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
