/*
 * Takes a snapshot of this process: monotonic wall time, user plus system CPU time from getrusage,
 * and resident size from the VmRSS line of /proc/self/status; two snapshots give elapsed seconds
 * and CPU share.
 */
#include "bench/soak-driver/processmeter.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/resource.h>

namespace {

double seconds(const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

// Gives -1 when the status file cannot be opened or has no VmRSS line.
long readResidentKb()
{
    FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "VmRSS:", 6) == 0) {
            std::sscanf(line + 6, "%ld", &kb);
            break;
        }
    }
    std::fclose(status);
    return kb;
}

} // namespace

ProcessSample ProcessSample::now()
{
    ProcessSample s;
    timespec wall {};
    clock_gettime(CLOCK_MONOTONIC, &wall);
    s.wallSeconds = double(wall.tv_sec) + double(wall.tv_nsec) / 1e9;
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    s.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    s.residentKb = readResidentKb();
    return s;
}

double ProcessSample::cpuPercentSince(const ProcessSample &earlier) const
{
    const double wall = secondsSince(earlier);
    // A zero or negative wall span gives 0 instead of a division by it; for example, 0.5 s of CPU
    // over 2 s of wall time gives 25 %.
    return wall > 0 ? 100.0 * (cpuSeconds - earlier.cpuSeconds) / wall : 0.0;
}
