#include "BenchEditor.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "EditorApp.h"
#include "EditorSettings.h"
#include "Gui.h"
#include "MainWindow.h"
#include "MaterialView.h"
#include "Platform.h"
#include "Resources.h"

namespace bench {

namespace {

const char* kSphere = "meshes/sphere.x";

// Nothing should ask the user anything while a benchmark runs; should it
// happen, the question is answered at once instead of waiting for a person.
class CancelEverything : public gui::Requesters {
  public:
    std::string File(const std::string&, const std::string&, bool, const std::string&) override {
        return "";
    }
    std::string Folder(const std::string&, const std::string&) override { return ""; }
    bool Color(int&, int&, int&) override { return false; }
    void Notify(const std::string&, bool) override {}
    int Proceed(const std::string&, bool) override { return -1; }
};

long startupResident = 0;

} // namespace

std::string DistToolsDir() {
    return std::string(NQ_DIST_DIR) + "/tools";
}

std::string ScratchDir() {
    static const std::string dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "nq-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        return pattern;
    }();
    return dir;
}

void RemoveScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(ScratchDir(), ignored);
}

void WriteSettings(const std::string& file, const std::string& renderer,
                   const std::string& moreCommon) {
    std::ofstream out(file, std::ios::trunc);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings>\n<common>\n"
        << "<renderer>" << renderer << "</renderer>\n"
        << moreCommon << "</common>\n<ravivadiZo>\n<mesh>" << kSphere
        << "</mesh>\n</ravivadiZo>\n</settings>\n";
}

bool StartEditor(const std::string& renderer, std::string& error) {
    static bool started = false;
    static std::string startError;
    if (started) {
        error = startError;
        return startError.empty();
    }
    started = true;

    static CancelEverything requesters;
    gui::SetRequesters(&requesters);
    const std::string folder = ScratchDir() + "/" + renderer;
    std::filesystem::create_directories(folder);
    WriteSettings(folder + "/settings.xml", renderer);
    EditorSettings::SetSettingsFolder(folder);

    // As at the program's start: its own folder is the current directory.
    platform::ChangeDir(DistToolsDir());
    gui::RegisterIncbin("toolbar.png", kToolbarPng, kToolbarPngSize);
    EditorApp::Init();

    // The window's own start-up events, then the first frame.
    gui::ProcessPending();
    while (gui::QueuedEvents() > 0)
        EditorApp::Update();
    MakeTimerTickCurrent();
    MaterialView::Update();
    // The engine does not wait long for a file: on a busy machine the sphere
    // may arrive a few steps later, as it does for a user.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (MaterialView::loadedMesh != kSphere && std::chrono::steady_clock::now() < giveUp)
        EditorApp::Update();
    startupResident = ResidentKiB();

    if (MaterialView::loadedMesh != kSphere)
        startError = std::string("the preview mesh ") + kSphere + " did not load";
    error = startError;
    return startError.empty();
}

bool Started(benchmark::State& state, const std::string& renderer) {
    std::string error;
    if (StartEditor(renderer, error))
        return true;
    state.SkipWithError(error.c_str());
    return false;
}

long StartupResidentKiB() {
    return startupResident;
}

void MakeTimerTickCurrent() {
    gui::FlushEvents();
    gui::PostEvent(gui::Event{gui::TimerTick, MainWindow::frameTimer, 0, 0, 0, {}});
    gui::PollEvent();
}

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return 0;
}

} // namespace bench
