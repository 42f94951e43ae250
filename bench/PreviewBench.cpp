// The editor's per-frame and per-edit costs in one renderer (built once per
// renderer, named by NQ_BENCH_RENDERER): one preview step, one material
// apply with both texture layers, and the memory held at idle.
#include <benchmark/benchmark.h>

#include <string>

#include "BenchEditor.h"
#include "EditorApp.h"
#include "EditorSettings.h"
#include "MaterialData.h"
#include "MaterialView.h"

namespace {

constexpr const char* kRenderer = NQ_BENCH_RENDERER;

// Resident memory after start-up and after 600 passes of the real main loop,
// each waiting for the frame timer's tick and drawing one frame; what the last
// 500 of them added shows a leak in the per-frame path.
void IdleMemory(benchmark::State& state) {
    if (!bench::Started(state, kRenderer))
        return;
    for (auto _ : state) {
        long afterHundred = 0;
        for (int step = 1; step <= 600; ++step) {
            EditorApp::Update();
            if (step == 100)
                afterHundred = bench::ResidentKiB();
        }
        const long afterSixHundred = bench::ResidentKiB();
        state.counters["rss_startup_KiB"] = static_cast<double>(bench::StartupResidentKiB());
        state.counters["rss_600_steps_KiB"] = static_cast<double>(afterSixHundred);
        state.counters["growth_per_step_B"] =
            static_cast<double>(afterSixHundred - afterHundred) * 1024.0 / 500.0;
    }
}
// First, so that its start-up figure is not taken after the other benchmarks.
BENCHMARK(IdleMemory)
    ->Name(std::string("IdleMemory/") + kRenderer)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

void PreviewStep(benchmark::State& state) {
    if (!bench::Started(state, kRenderer))
        return;
    bench::MakeTimerTickCurrent();
    for (auto _ : state)
        MaterialView::Update();
}
BENCHMARK(PreviewStep)
    ->Name(std::string("PreviewStep/") + kRenderer)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The sample brick material sets both layers; every apply reads both texture
// files from disk again.
void MaterialApply(benchmark::State& state) {
    if (!bench::Started(state, kRenderer))
        return;
    const std::string file =
        EditorSettings::path + EditorSettings::materials_path + "brick_relief.mat";
    if (MaterialData::Load(file) == 0) {
        state.SkipWithError("materials/brick_relief.mat did not load");
        return;
    }
    const long before = bench::ResidentKiB();
    for (auto _ : state)
        MaterialData::Apply();
    if (MaterialData::textures[0] == 0 || MaterialData::textures[1] == 0)
        state.SkipWithError("a texture layer did not load");
    state.counters["rss_growth_KiB"] = static_cast<double>(bench::ResidentKiB() - before);
    MaterialView::NewMaterial();
}
BENCHMARK(MaterialApply)
    ->Name(std::string("MaterialApplyTwoTextures/") + kRenderer)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
