/*
 * Opens a pseudo-terminal pair, puts the slave in raw mode and the master in non-blocking mode,
 * and hands back both descriptors and the slave's path.
 */
#include "sim/rawpty.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

bool openRawPty(RawPty *pty)
{
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return false;
    termios tio {};
    tcgetattr(slave, &tio);
    cfmakeraw(&tio);
    tcsetattr(slave, TCSANOW, &tio);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    pty->master = master;
    pty->slave = slave;
    pty->path = QString::fromLocal8Bit(ttyname(slave));
    return true;
}
