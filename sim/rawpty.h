// A pseudo-terminal pair made ready to stand in for a serial line: the slave
// in raw mode at once, so bytes written before the host opens the device are
// neither echoed nor translated, and the master non-blocking.
#pragma once

#include <QString>

struct RawPty {
    int master = -1;
    int slave = -1; // keep it open: with no slave open, reads on the master fail
    QString path;   // the slave's device, e.g. /dev/pts/3
};

// False, leaving *pty untouched, when no pair can be had.
bool openRawPty(RawPty *pty);
