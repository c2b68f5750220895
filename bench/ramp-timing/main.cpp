// Times one ramp of the preset runner on a real link, with dvs-ctl's client
// policy: the set-point is first put at FROM at once, then ramped to TO at
// RATE mA/s. Prints one line: the rate asked for, the rate achieved (the
// change over the time from the ramp's start to the read-back of its last
// value), the writes, the longest time between two read-backs.
//   ramp-timing PORT DEVICE FROM TO RATE
#include "client/moduleclient.h"
#include "device/devicenames.h"
#include "presets/presetrunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    dvs::Device device = dvs::Device::Raman;
    if (args.size() != 6 || !dvs::deviceFromName(args.at(2), &device)) {
        std::fputs("usage: ramp-timing PORT DEVICE FROM TO RATE\n", stderr);
        return 64;
    }
    const auto from = quint16(args.at(3).toUInt()), to = quint16(args.at(4).toUInt());
    const double rate = args.at(5).toDouble();

    dvs::ClientPolicy policy;
    policy.timeoutMs = 1000;
    policy.retries = 2;
    dvs::ModuleClient client(policy);
    client.setPortName(args.at(1));
    if (const dvs::Failure f = client.open(); f.failed()) {
        std::fprintf(stderr, "ramp-timing: %s\n", qPrintable(f.reason));
        return 69;
    }
    QEventLoop loop;
    dvs::CommandResult first;
    client.setCurrent(device, from, true, [&](const dvs::CommandResult &r) {
        first = r;
        loop.quit();
    });
    loop.exec();
    if (!first.done()) {
        std::fprintf(stderr, "ramp-timing: %s\n", qPrintable(first.failure.reason));
        return 74;
    }

    dvs::PresetRunner runner(&client);
    QElapsedTimer clock;
    qint64 firstWriteMs = -1, lastReadBackMs = 0, longestGapMs = 0;
    int writes = 0, largestStep = 0;
    quint16 previous = from;
    QObject::connect(&runner, &dvs::PresetRunner::progress, [&](const dvs::PresetProgress &p) {
        const qint64 now = clock.elapsed();
        if (firstWriteMs < 0)
            firstWriteMs = now;
        else
            longestGapMs = std::max(longestGapMs, now - lastReadBackMs);
        lastReadBackMs = now;
        ++writes;
        largestStep = std::max(largestStep, std::abs(int(p.readBack) - int(previous)));
        previous = p.readBack;
    });
    dvs::PresetReport report;
    QObject::connect(&runner, &dvs::PresetRunner::finished, [&](const dvs::PresetReport &r) {
        report = r;
        loop.quit();
    });
    clock.start();
    runner.rampTo(device, to, rate);
    loop.exec();
    if (!report.done()) {
        std::fprintf(stderr, "ramp-timing: %s\n", qPrintable(report.reason));
        return 74;
    }
    // The ramp's own clock starts once the set-points it starts from are
    // read: the first whole mA is due 1/rate s after that.
    const double change = std::abs(int(to) - int(from));
    const double seconds = double(lastReadBackMs) / 1000.0;
    const double ideal = change / rate;
    std::printf("asked %.1f mA/s, achieved %.2f mA/s (%+.2f %%); %.0f mA in %.3f s (ideal %.3f s); %d writes, "
                "largest step %d mA, longest gap %lld ms\n",
        rate, change / seconds, 100.0 * (change / seconds - rate) / rate, change, seconds, ideal, writes, largestStep,
        static_cast<long long>(longestGapMs));
    return 0;
}
