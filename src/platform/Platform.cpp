// Process and file-system helpers over std::filesystem and /proc/self/exe.
#include "Platform.h"

#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace platform {

namespace {

// "/" separated, without a trailing "/" unless the text is the root itself.
std::string WithoutTrailingSlash(std::string text) {
    // Stops at one character, so "/" and "///" both give "/", and "/a/b//" gives "/a/b".
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

} // namespace

std::string ExecutableDir() {
    std::error_code error;
    // The error_code overload reports failure instead of throwing; without the link the current
    // directory is used instead. For "/opt/nq/bin/editor" the result is "/opt/nq/bin".
    fs::path exe = fs::read_symlink("/proc/self/exe", error);
    if (error || exe.empty())
        return CurrentDir();
    std::string dir = exe.parent_path().generic_string();
    if (dir.empty())
        return "/";
    return WithoutTrailingSlash(dir);
}

void EnterExecutableDir() {
    ChangeDir(ExecutableDir());
}

std::string CurrentDir() {
    std::error_code error;
    fs::path here = fs::current_path(error);
    if (error)
        return "";
    return here.generic_string();
}

bool ChangeDir(const std::string& path) {
    if (path.empty())
        return false;
    std::error_code error;
    // Uses the non-throwing overload; an empty path returns false before any change is tried.
    fs::current_path(fs::path(path), error);
    return !error;
}

FileKind FileType(const std::string& path) {
    if (path.empty())
        return FileKind::None;
    std::error_code error;
    // status follows links, so a link to nothing gives FileKind::None.
    fs::file_status status = fs::status(fs::path(path), error);
    if (error || !fs::exists(status))
        return FileKind::None;
    return fs::is_directory(status) ? FileKind::Folder : FileKind::File;
}

bool Missing(const std::string& path) {
    if (path.empty())
        return true;
    struct stat st {};
    // errno is read only after stat failed; other errors, such as EACCES or ELOOP, give false.
    return ::stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

std::string ExtractExt(const std::string& path) {
    // A dot in a folder name is no extension, whichever separator follows.
    std::size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return "";
    if (path.find_first_of("/\\", dot) != std::string::npos)
        return "";
    return path.substr(dot + 1);
}

std::string Replace(const std::string& text, const std::string& what, const std::string& with) {
    if (what.empty())
        return text;
    std::string result;
    result.reserve(text.size());
    std::size_t from = 0;
    // Searching resumes after the match in the source text, so matches never overlap and inserted
    // text is never searched again: replacing "aa" with "b" in "aaa" gives "ba".
    for (;;) {
        std::size_t at = text.find(what, from);
        if (at == std::string::npos)
            break;
        result.append(text, from, at - from);
        result += with;
        from = at + what.size();
    }
    result.append(text, from, std::string::npos);
    return result;
}

namespace {
double Microseconds(const timespec& time) {
    return static_cast<double>(time.tv_sec) * 1e6 + static_cast<double>(time.tv_nsec) / 1e3;
}
} // namespace

void MarkStartupStage(const char* stage) {
    // Read once per process; later changes to the environment are not seen.
    static const char* const setting = std::getenv("NQ_STARTUP_TIMES");
    if (setting == nullptr)
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double nowUs = Microseconds(now);
    // The origin is fixed by the first call. With a setting of 1000000 and a first mark at 1500000
    // microseconds, the origin is 1000000 and that mark prints 500.0; a value in the future or
    // more than 60 seconds old is replaced by the first mark's time.
    static const double originUs = [&] {
        const double launched = std::strtod(setting, nullptr);
        // A launch time from the last minute; anything else counts from here.
        return launched <= nowUs && nowUs - launched < 60e6 ? launched : nowUs;
    }();
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    std::fprintf(stderr, "startup %s %.1f cpu %.1f\n", stage, (nowUs - originUs) / 1e3,
                 Microseconds(cpu) / 1e3);
}

} // namespace platform
