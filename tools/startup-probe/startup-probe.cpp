// startup-probe TITLE PROGRAM [ARG...]: starts PROGRAM under the current X
// display and measures how long it takes until a top-level window titled TITLE
// is mapped (polled every 2 ms), and its resident memory half a second later.
// Then it ends the program.
// Prints: shown_ms=N rss_kb=N
#include <X11/Xlib.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Poll interval of 2000 µs, that is 2 ms. It is used both while waiting for the window and while
// waiting for the program to exit.
constexpr int kPollMicroseconds = 2000;
// Bounds each of the two waits separately: 30 s × 1e3 = 30000 ms for the window to appear, and
// another 30000 ms for the program to exit after SIGTERM.
constexpr int kTimeoutSeconds = 30;
// 500000 µs = 0.5 s between the window being found and the memory being read.
constexpr int kSettleMicroseconds = 500000;

// Monotonic milliseconds with a fraction, so wall-clock changes cannot skew the differences. For
// example, tv_sec 2 and tv_nsec 500000 give 2000.5.
double monotonicMs()
{
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Reads _NET_WM_NAME as UTF8_STRING, asking for at most 1024 32-bit units, so at most 4096 bytes
// of the title are read. If the read fails, the result is empty.
std::string windowTitle(Display *display, Window window)
{
    const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, netWmName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        // For an 8-bit property, count is the number of bytes, so the title is taken by length
        // rather than up to a NUL.
        title.assign(reinterpret_cast<char *>(data), count);
        XFree(data);
    }
    return title;
}

// The first mapped child of the root window with that title, or None.
Window findShownWindow(Display *display, const std::string &title)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = None;
    // Only direct children of the root window are examined, not their descendants.
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return None;
    // The loop stops at the first match, in the order XQueryTree lists the children.
    for (unsigned int i = 0; i < count && found == None; ++i) {
        // IsViewable requires the window and all of its ancestors to be mapped.
        XWindowAttributes attributes {};
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
            windowTitle(display, children[i]) == title)
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

// Finds the "VmRSS:" line in /proc/PID/status. For "VmRSS:   12345 kB", sscanf skips the spaces
// and yields 12345. The result is -1 if the file cannot be opened or no such line parses.
long residentKb(pid_t pid)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/status";
    FILE *status = std::fopen(path.c_str(), "r");
    if (!status)
        return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "VmRSS:", 6) == 0 && std::sscanf(line + 6, "%ld", &kb) == 1)
            break;
    std::fclose(status);
    return kb;
}

} // namespace

int main(int argc, char **argv)
{
    // Exit code 2 means bad usage or no display, and 1 means no window appeared.
    if (argc < 3) {
        std::fprintf(stderr, "usage: startup-probe TITLE PROGRAM [ARG...]\n");
        return 2;
    }
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "startup-probe: cannot open display\n");
        return 2;
    }
    const std::string title = argv[1];

    // The start time is taken before fork, so shown_ms includes the fork and the exec.
    const double start = monotonicMs();
    const pid_t pid = fork();
    if (pid == 0) {
        // argv + 2 makes PROGRAM its own argv[0], with the ARGs following and argv's null
        // terminator ending the list. _exit keeps the child from running the parent's exit
        // handlers.
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    Window window = None;
    while (window == None && monotonicMs() - start < kTimeoutSeconds * 1e3) {
        window = findShownWindow(display, title);
        if (window == None)
            usleep(kPollMicroseconds);
    }
    // Measured after the last successful query, so the result includes up to one 2 ms sleep plus
    // the query time.
    const double shownMs = monotonicMs() - start;
    if (window == None) {
        std::fprintf(stderr, "startup-probe: no window titled %s\n", title.c_str());
        // The killed child is reaped so it does not remain a zombie.
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return 1;
    }
    usleep(kSettleMicroseconds);
    // May be -1, which is then printed as rss_kb=-1.
    const long rss = residentKb(pid);
    // The measurement is over; how the program closes is tests/app's business.
    kill(pid, SIGTERM);
    int status = 0;
    const double closing = monotonicMs();
    // WNOHANG returns 0 while the child is still running. After 30 s the child gets SIGKILL and a
    // blocking wait.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (monotonicMs() - closing > kTimeoutSeconds * 1e3) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        usleep(kPollMicroseconds);
    }
    XCloseDisplay(display);
    // Printed only on this path. The exit code is 0 whatever the child's status was.
    std::printf("shown_ms=%.1f rss_kb=%ld\n", shownMs, rss);
    return 0;
}
