/*
 * Test fixtures on the file system: whole-file reads and writes, little-endian header fields for a
 * crafted BMP, temporary folders that delete themselves, and a bundle copy built inside one.
 * TempBundle owns a TempDir member, so its folder exists before the constructor body fills it and
 * is removed with the object. PollUntil and ChildProcesses let tests wait for a condition and find
 * their child processes through /proc.
 */
#include "TestFiles.h"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace nqtest {

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& file, const std::string& bytes) {
    std::error_code ignored;
    if (file.has_parent_path())
        fs::create_directories(file.parent_path(), ignored);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes first, so a write that fails only on the final flush still reaches the check
    // below.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

std::set<std::string> FilesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Low byte first: Le16(0x1234) gives the bytes 0x34, 0x12.
std::string Le16(unsigned value) {
    return {static_cast<char>(value & 0xff), static_cast<char>(value >> 8 & 0xff)};
}

std::string Le32(unsigned value) {
    return Le16(value & 0xffff) + Le16(value >> 16);
}

std::string HugeBmp() {
    // The 14-byte file header and the 40-byte info header make the 54 given as pixel offset; the
    // 16 pixel bytes below bring the file to the 70 in the size field.
    const std::string header = "BM" + Le32(70) + Le32(0) + Le32(54) + Le32(40) + Le32(100000) +
                               Le32(100000) + Le16(1) + Le16(24) + Le32(0) + Le32(0) + Le32(2835) +
                               Le32(2835) + Le32(0) + Le32(0);
    return header + std::string(16, '\x11');
}

TempDir::TempDir(const std::string& prefix) {
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp fills in the XXXXXX in the string's own buffer, so pattern then names the new
    // folder.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir() {
    // Folders a test made unreadable or unwritable are opened up first, so
    // that everything goes.
    std::error_code error;
    // Permissions are added before increment, since increment is what opens a directory to walk
    // into it.
    for (auto it = fs::recursive_directory_iterator(path_, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        // Links are skipped because fs::permissions follows them to their targets.
        if (it->is_directory(error) && !it->is_symlink(error))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
    fs::remove_all(path_, error);
}

namespace {

void LinkOrCopy(const fs::path& from, const fs::path& to) {
    std::error_code error;
    // Hard links fail across file systems; copy_file then throws if copying fails too.
    fs::create_hard_link(from, to, error);
    if (error)
        fs::copy_file(from, to);
}

} // namespace

TempBundle::TempBundle(const fs::path& from) {
    const fs::path source = fs::canonical(from);
    for (const auto& entry : fs::directory_iterator(source)) {
        const fs::path to = Root() / entry.path().filename();
        // media is copied so tests may write in it; entries in tools that are not regular files
        // are left out.
        if (entry.path().filename() == "media")
            fs::copy(entry.path(), to, fs::copy_options::recursive);
        else if (entry.path().filename() == "tools") {
            fs::create_directory(to);
            for (const auto& tool : fs::directory_iterator(entry.path())) {
                const fs::path toolTo = to / tool.path().filename();
                if (tool.is_regular_file() && tool.path().extension() == ".xml")
                    fs::copy_file(tool.path(), toolTo);
                else if (tool.is_regular_file())
                    LinkOrCopy(tool.path(), toolTo);
            }
        } else
            fs::create_symlink(entry.path(), to);
    }
}

bool PollUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
               std::chrono::milliseconds step) {
    // The condition is asked before the deadline is checked, so a zero timeout still asks once,
    // and it is asked once more after the last sleep.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(step);
    }
}

std::vector<int> ChildProcesses(const std::string& name) {
    std::vector<int> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        // A process that ended during the scan leaves an empty line, which has no parentheses and
        // is skipped.
        std::getline(stat, line);
        // The command name may hold spaces or ')', so the last ')' ends it; state and parent id
        // follow after ') '.
        const auto open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        int parent = 0;
        rest >> state >> parent;
        if (line.substr(open + 1, close - open - 1) == name && parent == getpid() && state != 'Z')
            found.push_back(std::stoi(pid));
    }
    return found;
}

} // namespace nqtest
