// Start-up to first frame: launches the bundled editor with a fresh settings
// file and times it until its window shows a drawn preview on the screen.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "BenchEditor.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A copy of the bundle, so the editor reads the settings written here and
// never the bundle's own. The editor finds its settings file beside its real
// executable, so that is a copy; the library and the media are links.
std::string CopyBundle() {
    const fs::path dist = fs::path(bench::DistToolsDir()).parent_path();
    const fs::path bundle = fs::path(bench::ScratchDir()) / "bundle";
    fs::create_directories(bundle / "tools");
    fs::copy_file(dist / "tools" / "material-editor", bundle / "tools" / "material-editor",
                  fs::copy_options::overwrite_existing);
    if (!fs::exists(bundle / "rovezezevo.zoz"))
        fs::create_symlink(dist / "rovezezevo.zoz", bundle / "rovezezevo.zoz");
    if (!fs::exists(bundle / "media"))
        fs::create_directory_symlink(dist / "media", bundle / "media");
    return (bundle / "tools").string();
}

pid_t Launch(const std::string& editor) {
    const pid_t pid = fork();
    if (pid == 0) {
        // The editor's own messages would only clutter the results.
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execl(editor.c_str(), editor.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// The top-level window the process made, 0 while it has none mapped.
Window WindowOf(Display* display, pid_t pid) {
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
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
                found = children[i];
        }
        if (data != nullptr)
            XFree(data);
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

// True when the window, as the screen shows it, holds a preview: a large
// area of the settings' background colour with the sphere drawn in its middle.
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
    // Bounding box of the background colour, magenta (255 0 255).
    int left = width, right = -1, top = height, bottom = -1;
    long count = 0;
    auto isBackground = [&](int x, int y) {
        const unsigned long p = XGetPixel(image, x, y);
        return ((p >> 16) & 0xff) > 240 && ((p >> 8) & 0xff) < 15 && (p & 0xff) > 240;
    };
    for (int y = 0; y < height; y += 2) {
        for (int x = 0; x < width; x += 2) {
            if (!isBackground(x, y))
                continue;
            ++count;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    const bool shown = count > 10000 && !isBackground((left + right) / 2, (top + bottom) / 2);
    XDestroyImage(image);
    return shown;
}

void StartupToFirstFrame(benchmark::State& state) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        state.SkipWithError("no X display");
        return;
    }
    const std::string tools = CopyBundle();
    for (auto _ : state) {
        // A fresh settings file: the first run's, with a background the
        // screen can be searched for.
        bench::WriteSettings(tools + "/settings.xml", "Direct3D9",
                             "<background_color>255 0 255</background_color>\n");
        const Clock::time_point start = Clock::now();
        const pid_t pid = Launch(tools + "/material-editor");
        bool shown = false, exited = false;
        int status = 0;
        while (Clock::now() - start < std::chrono::seconds(30)) {
            exited = waitpid(pid, &status, WNOHANG) == pid;
            if (exited)
                break;
            const Window window = WindowOf(display, pid);
            if (window != 0 && ShowsPreview(display, window)) {
                shown = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (!exited) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        if (!shown) {
            state.SkipWithError("the editor showed no preview within 30 s");
            break;
        }
        state.SetIterationTime(seconds);
    }
    XCloseDisplay(display);
}
BENCHMARK(StartupToFirstFrame)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
