// The editor's side of the reference measurements: the editor started in
// this process as the program entry starts it, measured the way the bare
// reference program measures itself (see BareMain.cpp for the modes).
//
//   nq_editor_probe --renderer OpenGL|Software --steps N [--orbit]
//   nq_editor_probe --renderer R --meshload FILE N
//   nq_editor_probe --renderer R --apply FOLDER NAME0 NAME1 N [--fresh]
//       N material applies with the two texture files of FOLDER; --fresh
//       gives the files a new modification time before each apply, as an
//       edit of them would; prints "apply_ms <median>" and "rss_mib <after>"
//   nq_editor_probe --renderer R --panel      prints "panel W H"
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchEditor.h"
#include "EditorSettings.h"
#include "EngineBinding.h"
#include "Gui.h"
#include "MainWindow.h"
#include "MaterialData.h"
#include "MaterialView.h"
#include "Platform.h"
#include "Stats.h"

// Last: X11's macros (None, Window) clash with the toolkit's names.
#include <X11/Xlib.h>

namespace {

using bench::CpuMs;
using bench::NowMs;

int PanelWidth() {
    return gui::ClientWidth(MainWindow::previewPanel);
}

int PanelHeight() {
    return gui::ClientHeight(MainWindow::previewPanel);
}

// Preview steps as the main loop runs them on timer ticks, each drawing a
// changed picture: the zoom steps back and forth by one, or, orbiting, the
// pointer is moved one pixel off the centre (as a user's hand would) before
// the step turns the view by a degree and pulls it back.
int Steps(int count, bool orbit) {
    Display* hand = XOpenDisplay(nullptr);
    const Window panel = gui::PanelNativeHandle(MainWindow::previewPanel);
    bench::MakeTimerTickCurrent();
    for (int i = 0; i < 30; ++i)
        MaterialView::Update();
    MainWindow::orbitMode = orbit ? 1 : 0;
    // Orbiting from the pointer's place at the centre, as after the first
    // step of an orbit: the view turns about the vertical axis only, as the
    // bare program's does.
    MaterialView::lastMouseX = PanelWidth() / 2;
    MaterialView::lastMouseY = PanelHeight() / 2;
    std::vector<double> times;
    const double cpu0 = CpuMs();
    double unmeasured = 0.0;
    for (int i = 0; i < count; ++i) {
        const double c0 = CpuMs();
        if (orbit) {
            XWarpPointer(hand, None, panel, 0, 0, 0, 0, PanelWidth() / 2 + 1, PanelHeight() / 2);
            XSync(hand, False);
        } else {
            EditorSettings::zoom = 5 + (i & 1);
        }
        unmeasured += CpuMs() - c0;
        const double t0 = NowMs();
        MaterialView::Update();
        times.push_back(NowMs() - t0);
    }
    std::printf("step_ms %.4f\ncpu_ms %.4f\n", bench::Median(times),
                (CpuMs() - cpu0 - unmeasured) / count);
    MainWindow::orbitMode = 0;
    EditorSettings::zoom = 5;
    XCloseDisplay(hand);
    return 0;
}

// The engine calls the preview step makes when the mesh setting changes:
// load, colour the vertices, a node for it in place of the old one, the mesh
// freed.
int MeshLoads(const std::string& file, int count) {
    nq_handle node = 0;
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        const double t0 = NowMs();
        const nq_handle mesh = nqMeshLoad(file);
        if (mesh == 0)
            return 1;
        nqMeshVerticesColor(mesh, nqGetColor(128, 255, 255, 255), 1);
        if (node != 0)
            nqNodeFree(node);
        node = nqMeshNode(mesh, 0, 0, 0);
        nqMeshFree(mesh);
        times.push_back(NowMs() - t0);
    }
    nqNodeFree(node);
    std::printf("meshload_ms %.4f\n", bench::Median(times));
    return 0;
}

// MaterialData::Apply as every edit ends in it: both layers loaded, the
// material built and put on the preview node, the summary refreshed.
int Applies(const std::string& folder, const std::string& name0, const std::string& name1,
            int count, bool fresh) {
    EditorSettings::path = folder + "/";
    MaterialData::textureFiles = {name0, name1};
    MaterialData::Apply();
    std::vector<double> times;
    auto stamp = std::filesystem::file_time_type::clock::now();
    for (int i = 0; i < count; ++i) {
        if (fresh) {
            stamp += std::chrono::seconds(1);
            for (const auto& name : {name0, name1})
                std::filesystem::last_write_time(folder + "/" + name, stamp);
        }
        const double t0 = NowMs();
        MaterialData::Apply();
        times.push_back(NowMs() - t0);
    }
    if (MaterialData::textures[0] == 0 || MaterialData::textures[1] == 0)
        return 1;
    std::printf("apply_ms %.4f\nrss_mib %.1f\n", bench::Median(times),
                static_cast<double>(bench::TreeResidentKiB()) / 1024.0);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string renderer = "OpenGL", mode, file;
    int count = 0;
    bool orbit = false, fresh = false;
    std::string names[2];
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--renderer" && i + 1 < argc)
            renderer = argv[++i];
        else if (a == "--steps" && i + 1 < argc)
            mode = a, count = std::atoi(argv[++i]);
        else if (a == "--orbit")
            orbit = true;
        else if (a == "--meshload" && i + 2 < argc)
            mode = a, file = argv[++i], count = std::atoi(argv[++i]);
        else if (a == "--panel")
            mode = a;
        else if (a == "--apply" && i + 4 < argc)
            mode = a, file = argv[++i], names[0] = argv[++i], names[1] = argv[++i],
            count = std::atoi(argv[++i]);
        else if (a == "--fresh")
            fresh = true;
        else
            mode.clear(), i = argc;
    }
    if (mode.empty()) {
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
    int status = 0;
    if (mode == "--panel")
        std::printf("panel %d %d\n", PanelWidth(), PanelHeight());
    else if (mode == "--steps")
        status = Steps(count, orbit);
    else if (mode == "--apply")
        status = Applies(file, names[0], names[1], count, fresh);
    else
        status = MeshLoads(file, count);
    std::fflush(stdout);
    bench::RemoveScratchDir();
    // As the editor ends: no tidying of the engine's objects.
    std::_Exit(status);
}
