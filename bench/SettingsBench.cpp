// Reading and writing settings.xml through the real engine's XML reader and
// writer, on a settings file of this process's own.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "BenchEditor.h"
#include "EditorSettings.h"
#include "Platform.h"

namespace {

// A settings file with every element set, as a user's would be after using
// the options dialog, in a folder of its own.
void UseSettingsFile() {
    const std::string folder = bench::ScratchDir() + "/settings";
    std::filesystem::create_directories(folder);
    bench::WriteSettings(folder + "/settings.xml", "OpenGL",
                         "<materials_path>materials/</materials_path>\n"
                         "<particles_path>particles/</particles_path>\n"
                         "<view_toolbar>true</view_toolbar>\n"
                         "<background_color>40 60 80</background_color>\n"
                         "<ambient_light>100 100 100</ambient_light>\n"
                         "<invert_mouse>false</invert_mouse>\n<zoom>7</zoom>\n");
    EditorSettings::SetSettingsFolder(folder);
}

// As at the program's start, the executable's folder is the current
// directory when the settings are read.
void SettingsLoad(benchmark::State& state) {
    UseSettingsFile();
    for (auto _ : state) {
        platform::ChangeDir(bench::DistToolsDir());
        EditorSettings::Load();
    }
    if (EditorSettings::zoom != 7)
        state.SkipWithError("the settings file was not read");
}
BENCHMARK(SettingsLoad)->Unit(benchmark::kMicrosecond);

void SettingsSave(benchmark::State& state) {
    UseSettingsFile();
    platform::ChangeDir(bench::DistToolsDir());
    EditorSettings::Load();
    for (auto _ : state)
        EditorSettings::Save();
    EditorSettings::zoom = 0;
    platform::ChangeDir(bench::DistToolsDir());
    EditorSettings::Load();
    if (EditorSettings::zoom != 7)
        state.SkipWithError("the settings file was not written");
}
BENCHMARK(SettingsSave)->Unit(benchmark::kMicrosecond);

} // namespace
