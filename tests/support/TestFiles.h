// Files and folders for tests: whole-file reads and writes, temporary folders
// that remove themselves, a copy of the runnable bundle to work in, and
// waiting for a condition instead of for a fixed time.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace nqtest {

// The file's bytes; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& file);
// Replaces the file with the bytes, making its folder first; throws when the
// file cannot be written, so a test never goes on with a fixture it lacks.
void WriteFile(const std::filesystem::path& file, const std::string& bytes);

// The names of the entries of a folder.
std::set<std::string> FilesIn(const std::filesystem::path& folder);

// Little-endian fields of binary file headers.
std::string Le16(unsigned value);
std::string Le32(unsigned value);
// 70 bytes of 24-bit BMP that claim 100000 x 100000 pixels: a decoder that
// trusts the header writes past its buffer.
std::string HugeBmp();

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes (also when a failed assertion ends the test).
class TempDir {
  public:
    explicit TempDir(const std::string& prefix = "nqtest");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

// A copy of a laid-out bundle (engine library, tools/, media/) in a temporary
// folder, so that tests may write materials and settings without touching
// the build's bundle. The engine library and its loader are linked, not
// copied: the engine finds its loader beside the file it really is. The
// programs in tools/ are hard links (copies across file systems), since a
// program finds its own folder through the file it really is.
class TempBundle {
  public:
    explicit TempBundle(const std::filesystem::path& from);
    const std::filesystem::path& Root() const { return dir_.Path(); }
    std::filesystem::path Tools() const { return Root() / "tools"; }
    std::filesystem::path Media() const { return Root() / "media"; }

  private:
    TempDir dir_{"nqbundle"};
};

// The process ids of this process's children whose command name (as the
// kernel keeps it: at most 15 characters) is `name`, and that have not ended.
std::vector<int> ChildProcesses(const std::string& name);

// Asks condition again and again until it holds or the timeout has passed;
// returns whether it held. Whatever must happen between two asks (taking
// window-system events, say) belongs in the condition.
bool PollUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(10),
               std::chrono::milliseconds step = std::chrono::milliseconds(5));

} // namespace nqtest
