// Start to first frame of any program that shows the preview's picture:
//   nq_first_frame PROGRAM [ARGS...]
// launches it, watches the screen until one of its windows shows a large
// area of magenta (255 0 255, the background the caller gave it) with
// something drawn in its middle, prints "first_frame_ms <ms>" and kills it.
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "ScreenWatch.h"

using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: nq_first_frame PROGRAM [ARGS...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execv(argv[1], argv + 1);
        _exit(127);
    }
    bool shown = false;
    int status = 0;
    while (Clock::now() - start < std::chrono::seconds(30)) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return 1;
        if (bench::ShowsPreview(display, pid)) {
            shown = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    XCloseDisplay(display);
    if (!shown)
        return 1;
    std::printf("first_frame_ms %.1f\n", ms);
    return 0;
}
