// A loader's answer in a memory file instead of through its socket. The
// engine makes a file for each request and hands it over with the request;
// the loader writes its answer there and lets go of it; the engine then
// seals the file, so that nothing can change it any more, and reads the
// answer where it lies. A large picture or mesh so goes from one process to
// the other without passing through the socket, and the engine's thread
// touches none of its bytes until it uses them. Plain POSIX and Linux's
// memory files; shared by the engine and its loader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "UniqueFd.h"

namespace nq::answer {

// A sealable memory file of `size` bytes, none of which uses memory until
// it is written; owns nothing when none can be made.
UniqueFd Make(std::uint64_t size);

// The loader's side: the first bytes of the file, mapped so that the answer
// is written in place, and let go of when it goes (the engine can seal the
// file only once no mapping that could write to it remains).
class Writable {
  public:
    Writable() = default;
    ~Writable() { Reset(); }
    Writable(const Writable&) = delete;
    Writable& operator=(const Writable&) = delete;

    // The file's first `size` bytes to write (and read); nullptr when the
    // file is smaller or cannot be mapped.
    char* Map(int fd, std::size_t size);
    bool IsMapped() const { return at_ != nullptr; }
    void Reset();

  private:
    void* at_ = nullptr;
    std::size_t size_ = 0;
};

// The engine's side: the first bytes of a file, sealed and mapped to read.
class Sealed {
  public:
    Sealed() = default;
    ~Sealed() { Reset(); }
    Sealed(const Sealed&) = delete;
    Sealed& operator=(const Sealed&) = delete;
    Sealed(Sealed&& other) noexcept { Swap(other); }
    Sealed& operator=(Sealed&& other) noexcept {
        Reset();
        Swap(other);
        return *this;
    }

    // Seals the file against writes, growing, shrinking and further seals,
    // then maps its first `size` bytes; false when it cannot be sealed (a
    // mapping that could still write to it, held by anyone, prevents it) or
    // holds fewer bytes.
    bool Open(int fd, std::uint64_t size);
    bool IsOpen() const { return open_; }
    std::string_view Bytes() const { return {static_cast<const char*>(at_), size_}; }
    void Reset();

  private:
    void Swap(Sealed& other) noexcept {
        std::swap(at_, other.at_);
        std::swap(size_, other.size_);
        std::swap(open_, other.open_);
    }

    void* at_ = nullptr;
    std::size_t size_ = 0;
    bool open_ = false;
};

} // namespace nq::answer
