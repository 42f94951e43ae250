#include "AnswerFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace nq::answer {
namespace {

// The part of the file the loader maps at a time (a multiple of the page).
constexpr std::size_t kWriteWindow = std::size_t(16) << 20;

// Found with lseek, which the loader's system-call filter allows (the C
// library's fstat is a call it refuses).
std::uint64_t FileSize(int fd) {
    const off_t end = lseek(fd, 0, SEEK_END);
    return end > 0 ? static_cast<std::uint64_t>(end) : 0;
}

} // namespace

UniqueFd Make(std::uint64_t size) {
    UniqueFd fd(memfd_create("nightquill-answer", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (fd && ftruncate(fd.Get(), static_cast<off_t>(size)) != 0)
        fd.Reset();
    return fd;
}

bool Write(int fd, const void* bytes, std::size_t size) {
    if (FileSize(fd) < size)
        return false;
    const auto* from = static_cast<const char*>(bytes);
    for (std::size_t at = 0; at < size; at += kWriteWindow) {
        const std::size_t part = std::min(kWriteWindow, size - at);
        void* to = mmap(nullptr, part, PROT_WRITE, MAP_SHARED, fd, static_cast<off_t>(at));
        if (to == MAP_FAILED)
            return false;
        std::memcpy(to, from + at, part);
        munmap(to, part);
    }
    return true;
}

bool Sealed::Open(int fd, std::uint64_t size) {
    Reset();
    constexpr int kSeals = F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL;
    if (fcntl(fd, F_ADD_SEALS, kSeals) != 0 || (fcntl(fd, F_GET_SEALS) & kSeals) != kSeals ||
        FileSize(fd) < size)
        return false;
    if (size > 0) {
        // Mapped whole at once: the pages the loader wrote are taken in one
        // call instead of one fault at a time as they are read.
        void* at = mmap(nullptr, size, PROT_READ, MAP_SHARED | MAP_POPULATE, fd, 0);
        if (at == MAP_FAILED)
            return false;
        at_ = at;
    }
    size_ = static_cast<std::size_t>(size);
    open_ = true;
    return true;
}

void Sealed::Reset() {
    if (at_)
        munmap(at_, size_);
    at_ = nullptr;
    size_ = 0;
    open_ = false;
}

} // namespace nq::answer
