#include "AnswerFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace nq::answer {
namespace {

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

char* Writable::Map(int fd, std::size_t size) {
    Reset();
    if (size == 0 || FileSize(fd) < size)
        return nullptr;
    void* at = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (at == MAP_FAILED)
        return nullptr;
    at_ = at;
    size_ = size;
    return static_cast<char*>(at);
}

void Writable::Reset() {
    if (at_)
        munmap(at_, size_);
    at_ = nullptr;
    size_ = 0;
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
