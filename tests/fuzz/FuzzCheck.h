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

#include "Loader.h"

namespace nqfuzz {

// The bound on one load through the engine: just under the time the engine
// gives a loader that makes no progress on a small file (Loader.h,
// kStallBaseMs). Any such file decodes in far less; a load that reaches the
// bound means the loader ran on (or spun) until the engine gave up on it,
// which the editor shows as a file that never arrives, so it is a finding
// although the engine went on.
constexpr long kSlowLoadMs = nq::loader::kStallBaseMs - 200;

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
