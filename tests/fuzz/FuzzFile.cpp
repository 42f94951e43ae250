/*
 * Writes fuzz inputs as real files in one temporary folder per process. Folder() makes that folder
 * on its first call and registers its removal at exit; WriteInput writes every byte there and
 * gives each file a modification time one second later than the one before.
 */
#include "FuzzFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "UniqueFd.h"

namespace nqfuzz {
namespace {

std::string MakeFolder() {
    std::string base = "/dev/shm";
    struct stat st {};
    // /dev/shm is used only if it is a writable folder; otherwise an empty TMPDIR counts as unset.
    if (stat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || access(base.c_str(), W_OK) != 0) {
        const char* tmp = std::getenv("TMPDIR");
        base = tmp && *tmp ? tmp : "/tmp";
    }
    std::string pattern = base + "/nq-fuzz-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so pattern becomes the folder's real path.
    if (!mkdtemp(pattern.data())) {
        std::perror("nq-fuzz: cannot make a temporary folder");
        std::abort();
    }
    return pattern + "/";
}

void RemoveFolder() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing during exit.
    std::filesystem::remove_all(Folder(), ec);
}

} // namespace

const std::string& Folder() {
    // Never destroyed, so the removal at exit can still read it.
    static const std::string* folder = [] {
        auto* made = new std::string(MakeFolder());
        std::atexit(RemoveFolder);
        return made;
    }();
    return *folder;
}

std::string WriteInput(const std::string& name, const std::uint8_t* data, std::size_t size) {
    static std::int64_t stamp = 1000000000; // whole seconds since 1970, counted up
    const std::string path = Folder() + name;
    const nq::UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!fd) {
        std::perror("nq-fuzz: cannot write the input file");
        std::abort();
    }
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = write(fd.Get(), data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes aborts too, or the loop could spin forever.
        if (n <= 0) {
            std::perror("nq-fuzz: cannot write the input file");
            std::abort();
        }
        done += static_cast<std::size_t>(n);
    }
    // Access and modification times are both set to the stamp.
    const timespec times[2] = {{stamp, 0}, {stamp, 0}};
    ++stamp;
    futimens(fd.Get(), times);
    return path;
}

} // namespace nqfuzz
