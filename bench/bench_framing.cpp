// Status frames cut from the byte stream and decoded, as the link does on
// each arrival of data. The stream is pre-cut into chunks of 1 to N bytes
// (the argument), the way a serial driver hands them over.
#include <benchmark/benchmark.h>

#include "device/protocol.h"
#include "device/responseframer.h"

#include <QVector>

namespace {

constexpr int kFramesInStream = 1000;

QByteArray statusStream()
{
    QByteArray stream;
    for (int n = 0; n < kFramesInStream; ++n) {
        QByteArray payload(46, '\0');
        for (int i = 0; i < payload.size(); ++i)
            payload[i] = char((n * 31 + i * 7) & 0xFF);
        stream += dvs::responseFrame(dvs::kStatusQuery, payload);
    }
    return stream;
}

QVector<QByteArray> cutIntoChunks(const QByteArray &stream, int largest)
{
    QVector<QByteArray> chunks;
    quint32 state = 12345;
    for (int at = 0; at < stream.size();) {
        state = state * 1103515245u + 12345u;
        const int size = int((state >> 16) % quint32(largest)) + 1;
        chunks.append(stream.mid(at, size));
        at += size;
    }
    return chunks;
}

void BM_CutAndDecodeStatusFrames(benchmark::State &state)
{
    const QVector<QByteArray> chunks = cutIntoChunks(statusStream(), int(state.range(0)));
    dvs::ResponseFramer framer;
    QByteArray frame;
    dvs::StatusReadings readings {};
    qint64 frames = 0;
    for (auto _ : state) {
        for (const QByteArray &chunk : chunks) {
            framer.append(chunk);
            while (framer.next(&frame)) {
                dvs::decodeStatus(frame, &readings);
                benchmark::DoNotOptimize(readings);
                ++frames;
            }
        }
    }
    if (frames != qint64(state.iterations()) * kFramesInStream)
        state.SkipWithError("frames lost");
    state.SetItemsProcessed(frames);
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}

} // namespace

// 8: a byte-at-a-time UART with a small FIFO; 64: a USB adapter's packet;
// 512: a backlog read in one go.
BENCHMARK(BM_CutAndDecodeStatusFrames)->Arg(8)->Arg(64)->Arg(512);

BENCHMARK_MAIN();
