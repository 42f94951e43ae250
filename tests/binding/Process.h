// Helpers for tests that run programs: a child process with its output
// captured; files and temporary folders come from the shared test support.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "TestFiles.h"

namespace testing_support {

struct RunResult {
    int status = -1; // exit status 0-255, or -1 when the child did not exit normally
    std::string out, err;
};

// Runs argv[0] with the arguments, in the folder `cwd`, and waits for it.
RunResult RunProgram(const std::vector<std::string>& argv, const std::filesystem::path& cwd = {});

using nqtest::ReadFile;
using nqtest::TempDir;
using nqtest::WriteFile;

} // namespace testing_support
