// Helpers for tests that run programs: a child process with its output
// captured, and temporary folders that remove themselves.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

struct RunResult {
    int status = -1; // exit status 0-255, or -1 when the child did not exit normally
    std::string out, err;
};

// Runs argv[0] with the arguments, in the folder `cwd`, and waits for it.
RunResult RunProgram(const std::vector<std::string>& argv,
                     const std::filesystem::path& cwd = {});

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path& file);
void WriteFile(const std::filesystem::path& file, const std::string& bytes);

} // namespace testing_support
