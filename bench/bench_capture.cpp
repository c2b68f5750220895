// What opening a "replay:" port costs the thread that opens it (the panel's
// window freezes that long): the capture named by DVS_CAPTURE read and parsed
// whole with its records copied into a player, as the port once did, against
// the port as it is, which reads the capture as a stream while it plays.
// Run by tools/bench-capture.sh, which writes a big capture first.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>

#include <algorithm>

#include "device/capture.h"
#include "device/captureplayer.h"
#include "device/cmdserver.h"
#include "device/memorytransport.h"

namespace {

QString capturePath() { return qEnvironmentVariable("DVS_CAPTURE"); }

// Resident memory now, in kB.
long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

void BM_OpenReadWhole(benchmark::State &state)
{
    long grownKb = 0;
    for (auto _ : state) {
        const long before = residentKb();
        QFile file(capturePath());
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("no capture: set DVS_CAPTURE");
            return;
        }
        QVector<dvs::CaptureRecord> records;
        QString error;
        if (!dvs::parseCapture(file.readAll(), &records, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        dvs::MemoryTransport line;
        line.open();
        dvs::CapturePlayer player(records, line.moduleEnd());
        grownKb = std::max(grownKb, residentKb() - before);
    }
    state.counters["rss_growth_MB"] = double(grownKb) / 1024;
}

void BM_OpenStreamed(benchmark::State &state)
{
    long grownKb = 0;
    for (auto _ : state) {
        const long before = residentKb();
        CmdServer link;
        link.setPortName(QStringLiteral("replay:") + capturePath());
        if (!link.openPort()) {
            state.SkipWithError("the port did not open: set DVS_CAPTURE");
            return;
        }
        grownKb = std::max(grownKb, residentKb() - before);
        link.closePort();
    }
    state.counters["rss_growth_MB"] = double(grownKb) / 1024;
}

} // namespace

BENCHMARK(BM_OpenReadWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenStreamed)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
