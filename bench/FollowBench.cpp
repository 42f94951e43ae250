// How soon the preview follows a texture in use saved again by another
// program (a temporary file renamed over it): from the rename to the material
// applied with the new file, through the real main loop. The goal is a
// second; the file watch looks ten times a second and waits for the file to
// settle for one look.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "BenchEditor.h"
#include "EditorApp.h"
#include "EditorSettings.h"
#include "MaterialData.h"
#include "MaterialView.h"

namespace {

namespace fs = std::filesystem;

void TextureSavedAgain(benchmark::State& state) {
    std::string error;
    if (!bench::StartEditor("Software", error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // A texture of the bench's own inside the working folder.
    const fs::path media = EditorSettings::path;
    const fs::path sample = media / "textures" / "checker.png";
    const fs::path texture = media / "textures" / "follow-bench.png";
    const fs::path other = media / "textures" / "follow-bench.tmp";
    fs::copy_file(sample, texture, fs::copy_options::overwrite_existing);
    MaterialData::textureFiles[0] = "textures/follow-bench.png";
    MaterialData::Apply();
    EditorApp::Update(); // the watch takes up the file
    double worst = 0.0;
    for (auto _ : state) {
        const nq_handle before = MaterialData::textures[0];
        fs::copy_file(sample, other, fs::copy_options::overwrite_existing);
        const auto saved = std::chrono::steady_clock::now();
        fs::rename(other, texture);
        while (MaterialData::textures[0] == before &&
               std::chrono::steady_clock::now() - saved < std::chrono::seconds(10))
            EditorApp::Update();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - saved;
        state.SetIterationTime(took.count());
        worst = std::max(worst, took.count());
        if (MaterialData::textures[0] == before) {
            state.SkipWithError("the saved texture was not applied within 10 s");
            break;
        }
    }
    state.counters["worst_s"] = worst;
    state.counters["goal_s"] = 1.0;
    MaterialView::NewMaterial();
    fs::remove(texture);
}
BENCHMARK(TextureSavedAgain)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
