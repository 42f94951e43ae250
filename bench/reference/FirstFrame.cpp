// Start to first frame of any program that shows the preview's picture:
//   nq_first_frame PROGRAM [ARGS...]
// launches it, watches the screen until one of its windows shows a large
// area of magenta (255 0 255, the background the caller gave it) with
// something drawn in its middle, prints "first_frame_ms <ms>" and kills it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The viewable top-level windows the process made.
bool ForEachWindowOf(Display* display, pid_t pid, bool (*shows)(Display*, Window)) {
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    bool found = false;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return false;
    for (unsigned i = 0; i < count && !found; ++i) {
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
                               &format, &items, &after, &data) == Success &&
            data != nullptr && items == 1 &&
            static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable)
                found = shows(display, children[i]);
        }
        if (data != nullptr)
            XFree(data);
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

// A large area of magenta with something else in the middle of it.
bool ShowsPreview(Display* display, Window window) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, window, &a))
        return false;
    const int width = std::min(a.width, DisplayWidth(display, DefaultScreen(display)) - a.x);
    const int height = std::min(a.height, DisplayHeight(display, DefaultScreen(display)) - a.y);
    if (a.x < 0 || a.y < 0 || width <= 0 || height <= 0)
        return false;
    XImage* image =
        XGetImage(display, DefaultRootWindow(display), a.x, a.y, width, height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    int left = width, right = -1, top = height, bottom = -1;
    long count = 0;
    auto isBackground = [&](int x, int y) {
        const unsigned long p = XGetPixel(image, x, y);
        return ((p >> 16) & 0xff) > 240 && ((p >> 8) & 0xff) < 15 && (p & 0xff) > 240;
    };
    for (int y = 0; y < height; y += 2)
        for (int x = 0; x < width; x += 2) {
            if (!isBackground(x, y))
                continue;
            ++count;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    const bool shown = count > 10000 && !isBackground((left + right) / 2, (top + bottom) / 2);
    XDestroyImage(image);
    return shown;
}

} // namespace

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
        if (ForEachWindowOf(display, pid, ShowsPreview)) {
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
