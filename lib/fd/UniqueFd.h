// The one owner of a file descriptor: closed when the owner goes, whatever
// path (a return, an exception) leaves the scope. Plain POSIX and C++17, so
// that the engine, its loader, the build tools and the editor share it.
#pragma once

#include <unistd.h>

#include <utility>

namespace nq {

class UniqueFd {
  public:
    UniqueFd() noexcept = default;
    // Takes `fd` (a negative value owns nothing).
    explicit UniqueFd(int fd) noexcept : fd_(fd < 0 ? -1 : fd) {}
    ~UniqueFd() { Reset(); }

    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const noexcept { return fd_; }
    bool Valid() const noexcept { return fd_ >= 0; }
    explicit operator bool() const noexcept { return Valid(); }

    // Gives the descriptor up to the caller, who then closes it.
    int Release() noexcept { return std::exchange(fd_, -1); }

    // Closes what is owned and takes `fd` instead.
    void Reset(int fd = -1) noexcept {
        const int old = std::exchange(fd_, fd < 0 ? -1 : fd);
        if (old >= 0)
            ::close(old);
    }

    // Closes now and tells whether close succeeded (a writer must know: a
    // failed close can mean the data never reached the disk). Owns nothing
    // afterwards, also when close failed; true when nothing was owned.
    bool Close() noexcept {
        const int old = Release();
        return old < 0 || ::close(old) == 0;
    }

  private:
    int fd_ = -1;
};

} // namespace nq
