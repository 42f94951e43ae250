// Shared set-up of the benchmarks: a scratch folder, the editor started
// in-process as the program entry starts it, one preview step, and the
// process's resident set size.
#pragma once

#include <string>

namespace benchmark {
class State;
}

namespace bench {

// The bundle's tools/ folder (the engine library is its parent's rovezezevo.zoz).
std::string DistToolsDir();

// A folder of this process's own, removed when the benchmarks end.
std::string ScratchDir();
void RemoveScratchDir();

// A settings file as a user's would be: the given renderer, the sample
// sphere as the preview mesh, and any further <common> elements.
void WriteSettings(const std::string& file, const std::string& renderer,
                   const std::string& moreCommon = "");

// Starts the editor once per process with fresh settings for the renderer
// (kept out of the bundle's own settings file), and draws the first frame
// with the sample sphere. Later calls give the first call's answer. False, with a
// reason, when the sphere did not load.
bool StartEditor(const std::string& renderer, std::string& error);

// StartEditor for a benchmark: false, with the benchmark skipped and the
// reason given, when the editor did not start.
bool Started(benchmark::State& state, const std::string& renderer);

// Resident set size after the editor's start-up and first frame, in KiB.
long StartupResidentKiB();

// Empties the event queue and makes a tick of the frame timer the current
// event, as it is for the preview steps the main loop runs at idle.
void MakeTimerTickCurrent();

// The process's resident set size (VmRSS of /proc/self/status), in KiB.
long ResidentKiB();

} // namespace bench
