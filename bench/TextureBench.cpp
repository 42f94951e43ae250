// Texture costs with 1024 x 1024 images in the OpenGL preview: the material
// apply of an edit when neither texture file changed (served from the
// engine's texture cache), and the load of a texture file the engine has not
// seen in this version (decoded by the loader process and uploaded).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchEditor.h"
#include "EditorSettings.h"
#include "EngineBinding.h"
#include "MaterialData.h"
#include "MaterialView.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kRenderer = "OpenGL";
constexpr int kSide = 1024;

// A 32-bit TGA, top row first, with a pattern that differs per seed.
void WriteTga(const fs::path& file, int seed) {
    std::string bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    bytes += {char(kSide & 0xff), char(kSide >> 8), char(kSide & 0xff), char(kSide >> 8), 32, 0x28};
    bytes.reserve(bytes.size() + std::size_t(kSide) * kSide * 4);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            bytes += {char(x * seed), char(y + seed), char((x ^ y) * 3), char(255)};
    std::ofstream(file, std::ios::binary) << bytes;
}

// A working folder with two 1024 x 1024 textures, for the time of one
// benchmark; the editor's own comes back afterwards.
class TextureFolder {
  public:
    TextureFolder() : previous_(EditorSettings::path) {
        folder_ = fs::path(bench::ScratchDir()) / "textures1024";
        fs::create_directories(folder_);
        for (int i = 0; i < 2; ++i)
            if (!fs::exists(File(i)))
                WriteTga(File(i), i + 1);
        EditorSettings::path = folder_.string() + "/";
    }
    ~TextureFolder() { EditorSettings::path = previous_; }
    fs::path File(int i) const { return folder_ / ("layer" + std::to_string(i) + ".tga"); }

  private:
    std::string previous_;
    fs::path folder_;
};

// An edit's apply: both texture handles freed and both files loaded again,
// neither changed on disk.
void ApplyTwoUnchanged1024Textures(benchmark::State& state) {
    if (!bench::Started(state, kRenderer))
        return;
    TextureFolder folder;
    MaterialData::textureFiles = {"layer0.tga", "layer1.tga"};
    MaterialData::Apply();
    if (MaterialData::textures[0] == 0 || MaterialData::textures[1] == 0) {
        state.SkipWithError("a 1024 x 1024 texture did not load");
        return;
    }
    for (auto _ : state)
        MaterialData::Apply();
    MaterialView::NewMaterial();
}
BENCHMARK(ApplyTwoUnchanged1024Textures)
    ->Name(std::string("ApplyTwoUnchanged1024Textures/") + kRenderer)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The load of a 1024 x 1024 file changed since it was last loaded: read by
// the loader process (already running), checked, kept and uploaded.
void LoadNew1024Texture(benchmark::State& state) {
    if (!bench::Started(state, kRenderer))
        return;
    TextureFolder folder;
    const fs::path file = folder.File(0);
    auto stamp = fs::last_write_time(file);
    for (auto _ : state) {
        state.PauseTiming();
        stamp += std::chrono::seconds(1); // a new version: the cache does not have it
        fs::last_write_time(file, stamp);
        state.ResumeTiming();
        const nq_handle texture = nqTextureLoad(file.string(), 1);
        if (texture == 0) {
            state.SkipWithError("the 1024 x 1024 texture did not load");
            break;
        }
        state.PauseTiming();
        nqTextureFree(texture);
        state.ResumeTiming();
    }
}
BENCHMARK(LoadNew1024Texture)
    ->Name(std::string("LoadNew1024Texture/") + kRenderer)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
