// The engine's loader process. It decodes the image and mesh files the engine
// hands it, one at a time, with Irrlicht's loaders, which were not written for
// hostile input; so it runs confined (Sandbox.h) and holds nothing but its
// socket and the file of the moment.
//
// Started by the engine with its end of a socket pair on descriptor 3 and the
// engine's process id as its one argument. It ends when the engine closes the
// socket, when the engine ends, or after a reply marked as its last.
#include <malloc.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>

#include "AnswerFile.h"
#include "Decode.h"
#include "LoaderProtocol.h"
#include "Sandbox.h"
#include "UniqueFd.h"

namespace {

using namespace nq;

constexpr int kSocket = wire::kLoaderSocketFd;
// Processor time after which the loader hands over to a fresh one, well
// below its hard limit, so that the limit never cuts a load short.
constexpr double kRetireAfterSeconds = 60.0;
// Answers smaller than this go through the socket: mapping, sealing and
// unmapping a memory file costs more than sending them.
constexpr std::size_t kLeastInAnswerFile = std::size_t(1) << 20;

struct Request {
    wire::RequestHeader header{};
    UniqueFd fd;
    UniqueFd answerFile; // where the answer goes, when the engine sent one
    std::string name;
};

// Moves exactly `size` bytes through the socket with `step` (read or write),
// going on after interruptions; false when the socket ends or fails first.
template <typename Buffer, typename Step> bool Whole(Buffer* at, std::size_t size, Step step) {
    while (size > 0) {
        const ssize_t n = step(kSocket, at, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ReadAll(void* to, std::size_t size) {
    return Whole(static_cast<char*>(to), size, ::read);
}

bool WriteAll(const void* from, std::size_t size) {
    return Whole(static_cast<const char*>(from), size, ::write);
}

// The next request with its descriptors (the file, then the memory file for
// the answer when the engine sent one); false at the end of the socket or
// on anything that is not a request.
bool Receive(Request& request) {
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)];
    iovec io{&request.header, sizeof request.header};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t n;
    do
        n = recvmsg(kSocket, &message, MSG_CMSG_CLOEXEC);
    while (n < 0 && errno == EINTR);
    if (n <= 0)
        return false;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
            continue;
        const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < count; ++i) {
            int fd;
            std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
            UniqueFd received(fd);
            if (!request.fd)
                request.fd = std::move(received);
            else if (!request.answerFile)
                request.answerFile = std::move(received);
        }
    }
    const std::size_t got = static_cast<std::size_t>(n);
    if (got < sizeof request.header &&
        !ReadAll(reinterpret_cast<char*>(&request.header) + got, sizeof request.header - got))
        return false;
    const wire::RequestHeader& h = request.header;
    if (h.magic != wire::kRequestMagic || h.nameSize > wire::kMaxNameSize || !request.fd)
        return false;
    request.name.resize(h.nameSize);
    return ReadAll(request.name.data(), request.name.size());
}

// Tells the engine how far into the file the decoder has read: a loader that
// goes quiet for too long is taken as stuck. The first note, for 0 bytes,
// says that the request was taken.
void SendProgress(long bytesRead) {
    static timespec last{};
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long sinceMs =
        (now.tv_sec - last.tv_sec) * 1000LL + (now.tv_nsec - last.tv_nsec) / 1000000;
    if (bytesRead > 0 && sinceMs < wire::kProgressIntervalMs)
        return;
    last = now;
    wire::ReplyHeader note{};
    note.magic = wire::kProgressMagic;
    note.payloadSize = static_cast<std::uint64_t>(bytesRead);
    WriteAll(&note, sizeof note);
}

double ProcessorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

} // namespace

#ifdef NQ_ADDRESS_SANITIZER
// Without the address-space limit, the sanitizer's allocator stands in for
// it: a request beyond 1 GiB ends the loader at once instead of being tried.
// Leaks are not looked for: the engine stops its loader with SIGKILL. A crash
// is left to end the loader as it does without the sanitizer: Irrlicht's
// decoders are not instrumented, and one that wrote past its buffers before
// it crashed can leave the sanitizer's own crash report spinning for ever on
// a lock (seen with a damaged PSD), where the engine expects a loader that
// ended.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
    return "allocator_may_return_null=1:max_allocation_size_mb=1024:detect_leaks=0:"
           "symbolize=0:handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0";
}
#endif

int main(int argc, char** argv) {
    // Nothing but the standard descriptors and the socket.
    close_range(kSocket + 1, ~0u, 0);
    if (argc < 2)
        return 2;
    // Ends with the engine's process, even in the middle of a load.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != static_cast<pid_t>(std::atol(argv[1])))
        return 2;
    if (chdir("/") != 0)
        return 2;

    // Memory freed after one file is kept for the next, instead of going back
    // to the system and being faulted in again: the decoders allocate
    // several buffers of an image's size for every file.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    // One heap for both threads: a second arena would reserve address space
    // of its own within the limit.
    mallopt(M_ARENA_MAX, 1);

    // Text .x files are checked beside Irrlicht's reading of them. The thread
    // is made here, before the limits and the filter, which it then shares.
    const auto decoders = loader::Decoders::Create(true);
    if (!decoders)
        return 3;
    loader::Limits limits;
    limits.cpuSeconds = 120;
    limits.maxFiles = 16;
#ifndef NQ_ADDRESS_SANITIZER
    // Set for each file from its size (wire::MemoryBudget).
    limits.extraAddressSpace = wire::kLeastMemoryBudget;
    limits.mostExtraAddressSpace = wire::kMostMemoryBudget;
#else
    limits.noFileWrites = false;
    limits.noProcesses = false;
#endif
    if (!loader::LimitResources(limits))
        return 4;
#ifndef NQ_ADDRESS_SANITIZER
    if (!loader::InstallSyscallFilter())
        return 5;
#endif

    // One buffer for every answer that goes through the socket: memory used
    // before is much cheaper to fill than new memory.
    std::string payload;
    for (;;) {
        Request request;
        if (!Receive(request))
            return 0;
        SendProgress(0);
        loader::SetAddressSpaceBudget(wire::MemoryBudget(request.header.fileSize));
        payload.clear();
        bool loaded = false;
        bool retire = false;
        // A large answer is written in place into the engine's memory file
        // where it can be mapped; a small one, or one the file cannot take,
        // into a buffer of its own for the socket, which costs less.
        answer::Writable inFile;
        const loader::AnswerRoom room = [&](std::size_t size) {
            const bool inPlace = request.answerFile && size >= kLeastInAnswerFile;
            if (char* at = inPlace ? inFile.Map(request.answerFile.Get(), size) : nullptr)
                return at;
            payload.resize(size);
            return payload.data();
        };
        std::size_t bytes = 0;
        auto* file =
            new loader::DescriptorFile(request.fd.Get(), static_cast<long>(request.header.fileSize),
                                       request.name, &SendProgress);
        try {
            switch (static_cast<wire::Kind>(request.header.kind)) {
            case wire::Kind::Image:
                loaded = loader::DecodeImage(*decoders, *file, room, bytes);
                break;
            case wire::Kind::Mesh:
                loaded = loader::DecodeMesh(*decoders, *file, room, bytes);
                break;
            }
        } catch (...) {
            // Out of memory within the limit, most likely; what the loaders
            // left behind is not to be trusted with the next file.
            loaded = false;
            retire = true;
        }
        file->drop();
        request.fd.Reset();
        if (!loaded)
            bytes = 0;
        const bool inAnswerFile = loaded && inFile.IsMapped();
        inFile.Reset();
        request.answerFile.Reset();
        retire = retire || ProcessorSeconds() > kRetireAfterSeconds;
        wire::ReplyHeader reply{};
        reply.magic = wire::kReplyMagic;
        reply.status =
            static_cast<std::uint32_t>(loaded ? wire::Status::Loaded : wire::Status::NotReadable);
        reply.flags = retire ? wire::kFlagRetiring : 0;
        reply.payloadSize = bytes;
        if (inAnswerFile)
            reply.flags |= wire::kFlagInAnswerFile;
        if (!WriteAll(&reply, sizeof reply) ||
            (!inAnswerFile && !WriteAll(payload.data(), bytes)) || retire)
            return 0;
        if (payload.capacity() > (std::size_t(64) << 20))
            std::string().swap(payload); // room for the next file's decoding
    }
}
