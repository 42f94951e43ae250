// The editor's side of the reference measurements: the editor started in
// this process as the program entry starts it, then driven through its own
// main loop (EditorApp::Update) the way a user drives it, and measured as
// the bare reference program measures itself (see BareMain.cpp).
//
//   nq_editor_probe --renderer OpenGL|Software [--folder DIR] MODE
// DIR is the working folder the mesh and texture names are relative to.
// Modes (each prints "name value" lines):
//   --panel                 "panel W H", the preview panel's size
//   --frames N [--mesh M]   N wheel events posted one after another, the zoom
//                           going in and out, each taken by one pass of the
//                           main loop; "frame_ms <median>"
//   --load M SAMPLE         the mesh setting changed to M, then to SAMPLE and
//                           to M again, the loop run until each shows (and
//                           one pass more for its frame); "first_ms", "warm_ms", "stall_ms" (the
//                           longest time between two passes of the main loop)
//   --apply NAME0 NAME1     the two textures put on the material as an edit
//                           does, the loop run until both show (and one
//                           pass more for their frame); "apply_ms", "stall_ms"
//   --switch N              N times: DIR/a<i>.png and DIR/b<i>.png written
//                           over the files in use (layer0.png, layer1.png),
//                           the material applied, the loop run until both
//                           show; "rss_mib" after the last (the editor and
//                           the processes it started)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "BenchEditor.h"
#include "EditorApp.h"
#include "EditorSettings.h"
#include "EngineBinding.h"
#include "Gui.h"
#include "MainWindow.h"
#include "MaterialData.h"
#include "MaterialView.h"
#include "Platform.h"
#include "Stats.h"

namespace {

namespace fs = std::filesystem;
using bench::NowMs;

// Kills a run that would otherwise wait for ever on a load that never shows.
constexpr double kGiveUpMs = 120000.0;

double stall = 0.0;

// One more pass of the main loop, at once: the engine leaves the picture of a
// step that took a large file to the next frame, so the frame that shows what
// arrived may be this one (else it costs a comparison). Counted in `stall`.
void OneMorePass(double& last) {
    gui::PostEvent(gui::Event{gui::WindowActivate, MainWindow::mainWindow, 0, 0, 0, {}});
    EditorApp::Update();
    const double now = NowMs();
    stall = std::max(stall, now - last);
    last = now;
}

// Main-loop passes until `done` holds after one (and, `toFrame`, one pass
// more, for the frame that shows it); the longest time between two passes (or
// the work before the first) goes to `stall`. False when it never held.
bool LoopUntil(double since, const std::function<bool()>& done, bool toFrame = false) {
    double last = since;
    for (;;) {
        EditorApp::Update();
        const double now = NowMs();
        stall = std::max(stall, now - last);
        last = now;
        if (done()) {
            if (toFrame)
                OneMorePass(last);
            return true;
        }
        if (now - since > kGiveUpMs)
            return false;
    }
}

// The loop's own start-up passes, so that what follows is measured alone.
void Settle() {
    const double start = NowMs();
    LoopUntil(start, [start] { return NowMs() - start > 300.0; });
    stall = 0.0;
}

int Frames(int count) {
    Settle();
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        // The wheel event alone in the queue: one pass, one frame.
        gui::FlushEvents();
        const double t0 = NowMs();
        gui::PostEvent(
            gui::Event{gui::MouseWheel, MainWindow::previewPanel, i & 1 ? -1 : 1, 0, 0, {}});
        EditorApp::Update();
        times.push_back(NowMs() - t0);
    }
    std::printf("frame_ms %.4f\n", bench::Median(times));
    return 0;
}

// The mesh setting changed as the options dialog changes it; the preview
// step loads the mesh. The dialog changes it as it closes, and the main
// window, active again, goes on at once: its activation is the next event.
double ShowMesh(const std::string& name) {
    const double t0 = NowMs();
    EditorSettings::mesh = name;
    gui::FlushEvents();
    gui::PostEvent(gui::Event{gui::WindowActivate, MainWindow::mainWindow, 0, 0, 0, {}});
    if (!LoopUntil(
            t0, [&] { return MaterialView::loadedMesh == name; }, true))
        return -1.0;
    return NowMs() - t0;
}

int Load(const std::string& mesh, const std::string& sample) {
    Settle();
    const double first = ShowMesh(mesh);
    const double firstStall = stall;
    if (first < 0 || ShowMesh(sample) < 0)
        return 1;
    const double warm = ShowMesh(mesh);
    if (warm < 0)
        return 1;
    std::printf("first_ms %.4f\nwarm_ms %.4f\nstall_ms %.4f\n", first, warm, firstStall);
    return 0;
}

bool BothShown() {
    return MaterialData::textures[0] != 0 && MaterialData::textures[1] != 0;
}

// The textures put on the material as an edit of a layer's file name puts
// them, then the loop until both show.
double ApplyTextures(const std::string& name0, const std::string& name1) {
    const double t0 = NowMs();
    MaterialData::textureFiles = {name0, name1};
    MaterialData::Apply();
    if (!LoopUntil(t0, BothShown, true))
        return -1.0;
    return NowMs() - t0;
}

int Apply(const std::string& name0, const std::string& name1) {
    Settle();
    const double ms = ApplyTextures(name0, name1);
    if (ms < 0)
        return 1;
    std::printf("apply_ms %.4f\nstall_ms %.4f\n", ms, stall);
    return 0;
}

// Writes `from` over `to` as a painting program saves: a new file put in
// place of the old one.
void WriteOver(const fs::path& from, const fs::path& to) {
    const fs::path part = to.string() + ".part";
    fs::copy_file(from, part, fs::copy_options::overwrite_existing);
    fs::rename(part, to);
}

int Switch(const std::string& folder, int count) {
    Settle();
    for (int i = 0; i < count; ++i) {
        WriteOver(fs::path(folder) / ("a" + std::to_string(i) + ".png"),
                  fs::path(folder) / "layer0.png");
        WriteOver(fs::path(folder) / ("b" + std::to_string(i) + ".png"),
                  fs::path(folder) / "layer1.png");
        if (ApplyTextures("layer0.png", "layer1.png") < 0)
            return 1;
    }
    std::printf("rss_mib %.1f\n", static_cast<double>(bench::TreeResidentKiB()) / 1024.0);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string renderer = "OpenGL", mode, folder, mesh;
    std::string names[2];
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--renderer" && i + 1 < argc)
            renderer = argv[++i];
        else if (a == "--folder" && i + 1 < argc)
            folder = argv[++i];
        else if (a == "--mesh" && i + 1 < argc)
            mesh = argv[++i];
        else if (a == "--panel")
            mode = a;
        else if ((a == "--frames" || a == "--switch") && i + 1 < argc)
            mode = a, count = std::atoi(argv[++i]);
        else if ((a == "--load" || a == "--apply") && i + 2 < argc)
            mode = a, names[0] = argv[++i], names[1] = argv[++i];
        else
            mode.clear(), i = argc;
    }
    if (mode.empty() || (mode != "--panel" && mode != "--frames" && folder.empty())) {
        std::fprintf(stderr, "usage: see the top of EditorProbe.cpp\n");
        return 2;
    }
    if (!gui::Init())
        return 1;
    const std::string here = platform::CurrentDir();
    if (!platform::ChangeDir(bench::DistToolsDir()))
        return 1;
    EngineBinding::Bind();
    platform::ChangeDir(here);
    std::string error;
    if (!bench::StartEditor(renderer, error)) {
        std::fprintf(stderr, "nq_editor_probe: %s\n", error.c_str());
        return 1;
    }
    if (!folder.empty())
        EditorSettings::path = folder + "/";
    int status = 0;
    if (mode == "--panel") {
        std::printf("panel %d %d\n", gui::ClientWidth(MainWindow::previewPanel),
                    gui::ClientHeight(MainWindow::previewPanel));
    } else if (mode == "--frames") {
        if (!mesh.empty() && ShowMesh(mesh) < 0)
            status = 1;
        else
            status = Frames(count);
    } else if (mode == "--load") {
        status = Load(names[0], names[1]);
    } else if (mode == "--apply") {
        status = Apply(names[0], names[1]);
    } else {
        status = Switch(folder, count);
    }
    std::fflush(stdout);
    bench::RemoveScratchDir();
    // As the editor ends: no tidying of the engine's objects.
    std::_Exit(status);
}
