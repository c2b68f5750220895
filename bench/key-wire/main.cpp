// key-wire: stands on the line between the panel and the simulated module and
// times how long a key takes to reach it. It makes a pseudo-terminal for the
// panel (printed as the first line, "line /dev/pts/N") and relays its bytes
// both ways to the module's device. On "go" from standard input it presses
// space PRESSES times through `xdotool -` (the window with the focus gets it),
// each after a random pause, and measures from the moment the command goes to
// xdotool to the moment the first byte from the panel arrives here:
//   press 3: 12.41 ms
//   median 12.10 ms over 20 presses (min 9.80, max 19.90), 0 lost
// A press whose byte does not come within 2 s counts as lost.
//   key-wire MODULE-DEVICE PRESSES
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "sim/rawpty.h"

namespace {

double nowMs()
{
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Everything readable on `from` goes to `to`; false when `from` failed.
bool relay(int from, int to, bool *any)
{
    char buffer[4096];
    const ssize_t n = read(from, buffer, sizeof buffer);
    if (n < 0)
        return errno == EAGAIN || errno == EINTR;
    if (n == 0)
        return false;
    *any = true;
    for (ssize_t done = 0; done < n;) {
        const ssize_t w = write(to, buffer + done, size_t(n - done));
        if (w < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        if (w > 0)
            done += w;
    }
    return true;
}

FILE *startXdotool()
{
    FILE *xdotool = popen("xdotool -", "w");
    if (!xdotool)
        std::perror("key-wire: xdotool");
    return xdotool;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3 || std::atoi(argv[2]) <= 0) {
        std::fprintf(stderr, "usage: key-wire MODULE-DEVICE PRESSES\n");
        return 2;
    }
    const int presses = std::atoi(argv[2]);
    const int module = open(argv[1], O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (module < 0) {
        std::perror("key-wire: the module's device");
        return 2;
    }
    termios tio {};
    tcgetattr(module, &tio);
    cfmakeraw(&tio);
    tcsetattr(module, TCSANOW, &tio);
    RawPty line;
    if (!openRawPty(&line)) {
        std::fprintf(stderr, "key-wire: no pseudo-terminal\n");
        return 2;
    }
    std::printf("line %s\n", line.path.toLocal8Bit().constData());
    std::fflush(stdout);

    std::mt19937 random(std::random_device {}());
    std::uniform_real_distribution<double> pause(250.0, 450.0);
    FILE *xdotool = nullptr;
    bool going = false;
    int pressed = 0, lost = 0;
    double nextPress = 0, pressedAt = 0;
    bool waiting = false;
    std::vector<double> delays;

    for (;;) {
        pollfd fds[3] = {{module, POLLIN, 0}, {line.master, POLLIN, 0}, {going ? -1 : 0, POLLIN, 0}};
        const double now = nowMs();
        int timeout = 100;
        if (going)
            timeout = std::max(0, int((waiting ? pressedAt + 2000 : nextPress) - now));
        if (poll(fds, 3, timeout) < 0 && errno != EINTR)
            return 2;
        bool fromModule = false, fromPanel = false;
        if (fds[0].revents && !relay(module, line.master, &fromModule))
            break; // the module stopped
        if (fds[1].revents & POLLIN)
            relay(line.master, module, &fromPanel);
        const double at = nowMs();
        if (fromPanel && waiting) {
            delays.push_back(at - pressedAt);
            std::printf("press %d: %.2f ms\n", pressed, at - pressedAt);
            std::fflush(stdout);
            waiting = false;
            nextPress = at + pause(random);
        }
        if (fds[2].revents) {
            char word[16] = {};
            if (!std::fgets(word, sizeof word, stdin) || std::strncmp(word, "go", 2) != 0)
                break;
            xdotool = startXdotool();
            if (!xdotool)
                return 2;
            going = true;
            nextPress = at + pause(random);
        }
        if (!going)
            continue;
        if (waiting && at > pressedAt + 2000) {
            ++lost;
            std::printf("press %d: lost\n", pressed);
            waiting = false;
            nextPress = at + pause(random);
        }
        if (!waiting && at >= nextPress) {
            if (pressed == presses)
                break;
            ++pressed;
            waiting = true;
            pressedAt = nowMs();
            std::fputs("key --delay 0 space\n", xdotool);
            std::fflush(xdotool);
        }
    }
    if (xdotool)
        pclose(xdotool);
    if (delays.empty()) {
        std::printf("no press reached the line\n");
        return 1;
    }
    std::vector<double> sorted = delays;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    const double median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    std::printf("median %.2f ms over %zu presses (min %.2f, max %.2f), %d lost\n", median, n, sorted.front(),
        sorted.back(), lost);
    return 0;
}
