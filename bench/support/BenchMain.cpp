// The benchmarks' entry: brings the toolkit up and binds the real engine
// library from the bundle, as the program entry does, then runs them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "BenchEditor.h"
#include "EngineBinding.h"
#include "Gui.h"
#include "Platform.h"

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!gui::Init())
        return 1;
    // The binding loads ../rovezezevo.zoz relative to the current directory.
    const std::string here = platform::CurrentDir();
    if (!platform::ChangeDir(bench::DistToolsDir())) {
        std::fprintf(stderr, "No bundle at %s\n", bench::DistToolsDir().c_str());
        return 1;
    }
    EngineBinding::Bind();
    platform::ChangeDir(here);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::RemoveScratchDir();
    return 0;
}
