// Large buffers faulted in with one call.
//
// Irrlicht writes every large buffer it allocates right away: the software
// renderer clears its depth buffer and fills its back buffer, a screenshot
// or a texture is copied in. Memory the process has not touched yet costs a
// page fault on the first write to each 4 KiB page, about 10 us each in a
// virtual machine: 3-4 ms for the buffers of a 640 x 480 preview. Asking the
// kernel for all the pages of a block in one madvise call costs a fraction of
// that (the first frame's screenshot: 2.6 -> 1.5 ms, copy included). The
// engine library is linked with --wrap for operator new and new[] (by their
// mangled names), so every allocation in it, Irrlicht's included, comes here
// first.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace {

// Smaller blocks come from memory the heap has mostly used before.
constexpr std::size_t kLarge = 64 * 1024;

// The whole pages inside the block, made present and writable, unless its
// middle page is present already: memory the heap hands out again (as for
// the screenshot of every frame) is, and the check costs a fifth of asking
// for pages that are all there. Kernels before 5.14 refuse the request; the
// pages then fault in one by one as before. The pages' contents stay as
// they are.
void FaultIn(void* block, std::size_t size) {
    if (!block || size < kLarge)
        return;
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = (reinterpret_cast<std::uintptr_t>(block) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(block) + size) & ~(page - 1);
    if (end <= start)
        return;
    unsigned char present = 0;
    const auto middle = start + ((end - start) / 2 & ~(page - 1));
    if (mincore(reinterpret_cast<void*>(middle), page, &present) == 0 && (present & 1))
        return;
    madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
}

} // namespace

extern "C" void* __real__Znwm(std::size_t size);
extern "C" void* __real__Znam(std::size_t size);

// operator new(std::size_t)
extern "C" void* __wrap__Znwm(std::size_t size) {
    void* block = __real__Znwm(size);
    FaultIn(block, size);
    return block;
}

// operator new[](std::size_t)
extern "C" void* __wrap__Znam(std::size_t size) {
    void* block = __real__Znam(size);
    FaultIn(block, size);
    return block;
}
