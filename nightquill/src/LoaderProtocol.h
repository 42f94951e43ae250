// What the engine and its loader process say to each other over their socket
// pair. Shared by both sides; plain data only.
//
// A request is one RequestHeader followed by nameSize bytes of the file's
// name (the last part of its path; the extension picks Irrlicht's loader).
// The open file travels beside the header as an SCM_RIGHTS descriptor,
// followed by a second one: a sealable memory file of kMaxPayload bytes for
// the reply's payload (AnswerFile.h), which the engine may leave out.
// A reply is any number of progress notes, then one ReplyHeader followed by
// payloadSize bytes, or by none when the payload is in the memory file
// (kFlagInAnswerFile). A progress note is a ReplyHeader with kProgressMagic,
// status and flags 0 and no payload; its payloadSize is how many bytes of the
// file the loader has read. The loader sends one as soon as it takes a
// request, then at most every kProgressIntervalMs while it reads.
// The reply's payload:
//   image: u32 width, u32 height, then width * height A8R8G8B8 pixels (u32 each,
//          rows top first, no padding), then, where they fit within
//          kMaxPayload, the picture's mipmap levels in the same form: each
//          halves both sides of the one before (a side of 1 stays 1), down
//          to 1 x 1, each pixel the mean of the two by two it stands for;
//   mesh:  u32 buffer count, then per buffer u32 vertex count, u32 index count,
//          the vertices as WireVertex and the indices as u32.
// Numbers are in the machine's byte order: both ends run on the same machine.
#pragma once

#include <cstdint>

// AddressSanitizer reserves terabytes of address space and its runtime needs
// calls the loader's system call filter refuses (it reads /proc, writes its
// report and may start a symbolizer), so a loader built with it runs without
// the address-space, file-size and process limits and without the filter.
#if defined(__SANITIZE_ADDRESS__)
#define NQ_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NQ_ADDRESS_SANITIZER 1
#endif
#endif

namespace nq::wire {

constexpr std::uint32_t kRequestMagic = 0x4e51524bu;  // "NQRK"
constexpr std::uint32_t kReplyMagic = 0x4e51524cu;    // "NQRL"
constexpr std::uint32_t kProgressMagic = 0x4e515250u; // "NQRP"
constexpr int kProgressIntervalMs = 100;

enum class Kind : std::uint32_t {
    Image = 1,
    Mesh = 2,
};

enum class Status : std::uint32_t {
    Loaded = 0,
    NotReadable = 1, // no loader could make anything of the file
};

// Set in ReplyHeader::flags when the loader ends after this reply (it has
// used up its share of processor time); the engine starts a fresh one.
constexpr std::uint32_t kFlagRetiring = 1;
// Set in a Loaded reply whose payload is the first payloadSize bytes of the
// request's memory file; the loader holds no mapping of the file any more.
constexpr std::uint32_t kFlagInAnswerFile = 2;

struct RequestHeader {
    std::uint32_t magic;
    std::uint32_t kind;
    std::uint32_t nameSize;
    std::uint32_t reserved;
    std::uint64_t fileSize; // as the engine found it; the loader reads no further
};

struct ReplyHeader {
    std::uint32_t magic;
    std::uint32_t status;
    std::uint32_t flags;
    std::uint32_t reserved;
    std::uint64_t payloadSize;
};

// One vertex of a mesh reply.
struct WireVertex {
    float position[3];
    float normal[3];
    std::uint32_t color;
    float texture[2];
};

constexpr std::uint32_t kMaxNameSize = 255;
// The largest reply either side accepts (an 8192 x 8192 image and its
// sizes fit), and the largest image side.
constexpr std::uint64_t kMaxPayload = (std::uint64_t(256) << 20) + 4096;
constexpr std::uint32_t kMaxImageSide = 16384;
// The pixels of all of an image's mipmap levels (see the payload above).
constexpr std::uint64_t MipLevelPixels(std::uint32_t width, std::uint32_t height) {
    std::uint64_t total = 0;
    while (width > 1 || height > 1) {
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
        total += std::uint64_t(width) * height;
    }
    return total;
}

// Vertices or indices per mesh buffer, and buffers per mesh.
constexpr std::uint32_t kMaxMeshCount = 1u << 24;

// The loader's address space for one file: what it used after start-up plus
// a budget scaled to the file, so that a legal 8192 x 8192 image or a mesh of
// two million triangles decodes while a header claiming gigabytes fails in
// the loader. The budget never goes beyond kMostMemoryBudget.
constexpr std::uint64_t kLeastMemoryBudget = std::uint64_t(1) << 30;
constexpr std::uint64_t kMemoryBudgetPerFileByte = 12;
constexpr std::uint64_t kMostMemoryBudget = std::uint64_t(4) << 30;
constexpr std::uint64_t MemoryBudget(std::uint64_t fileSize) {
    const std::uint64_t scaled = kLeastMemoryBudget + kMemoryBudgetPerFileByte * fileSize;
    return scaled < kMostMemoryBudget ? scaled : kMostMemoryBudget;
}

// The descriptor number the loader finds its end of the socket pair on.
constexpr int kLoaderSocketFd = 3;

} // namespace nq::wire
