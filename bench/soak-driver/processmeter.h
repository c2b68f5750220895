// CPU time, wall time and resident memory of this process at one moment.
#pragma once

struct ProcessSample {
    double wallSeconds = -1; // monotonic
    double cpuSeconds = 0;   // user + system
    long residentKb = 0;     // VmRSS

    static ProcessSample now();
    bool valid() const { return wallSeconds >= 0; }
    double secondsSince(const ProcessSample &earlier) const { return wallSeconds - earlier.wallSeconds; }
    // CPU used between the two samples, in % of one core.
    double cpuPercentSince(const ProcessSample &earlier) const;
};
