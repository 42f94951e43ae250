// A broken promise of the engine found while fuzzing: says which and stops
// the process, so libFuzzer keeps the input as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>

#define NQFUZZ_CHECK(condition)                                                                    \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

#include <chrono>

namespace nqfuzz {

// The bound on one load through the engine: nearly the time the engine gives
// its loader for a file (kLoadTimeLimitMs, 1500 ms). Any file decodes in far
// less; a load that reaches the bound means the loader ran on (or spun) until
// the engine gave up on it, which the editor shows as a frozen window, so it
// is a finding although the engine went on. Not lower: on a busy machine a
// decode that takes half a second can take a second.
constexpr long kSlowLoadMs = 1400;

using Clock = std::chrono::steady_clock;

// Stops the process, as a broken check does, when the load that started at
// `start` took longer than the bound.
inline void CheckNotSlow(Clock::time_point start, const char* what) {
    const long ms = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    if (ms > kSlowLoadMs) {
        std::fprintf(stderr, "slow input: %s took %ld ms (bound %ld ms)\n", what, ms, kSlowLoadMs);
        std::abort();
    }
}

} // namespace nqfuzz
