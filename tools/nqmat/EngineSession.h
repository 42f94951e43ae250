// The engine for a program without a window: the library bound from beside
// the program's own folder, started, and its loader process running. Files
// are read the simple way: every load waits for its answer.
#pragma once

#include <string>

namespace nqmat {

// Binds and starts the engine; on failure, why (one line), else "".
// The current directory is the same afterwards.
std::string StartEngine();
void FinishEngine();

} // namespace nqmat
