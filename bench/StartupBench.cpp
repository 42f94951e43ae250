// Start-up to first frame: launches the bundled editor with a fresh settings
// file and times it until its window shows a drawn preview on the screen.
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "BenchEditor.h"
#include "ScreenWatch.h"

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
            if (bench::ShowsPreview(display, pid)) {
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
