#include "EngineBinding.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <future>
#include <type_traits>

namespace EngineBinding {
namespace {

constexpr std::array<const char*, ExportCount> kExportNames = {
#define NQ_EXPORT(name, bytes) "_" #name "@" #bytes,
#include "EngineExports.def"
#undef NQ_EXPORT
};

struct SlotEntry {
    void* entry = reinterpret_cast<void*>(&FailureStub);
    bool bound = false;
};

std::array<SlotEntry, ExportCount> slots;
bool bindingDone = false;
bool libraryLoaded = false;
void* library = nullptr;
// The load StartLoading began; waited for by Bind (or at process exit).
std::future<void*> loading;

void* LoadLibrary() {
    return dlopen(kLibraryPath, RTLD_NOW | RTLD_LOCAL);
}

} // namespace

// Ends the process at once (no destructors run inside an engine call), after
// flushing whatever the program has already written.
void FailureStub() {
    std::fflush(nullptr);
    std::fprintf(stderr, "%s\n", kUnboundMessage);
    std::fflush(stderr);
    _exit(-1);
}

void StartLoading() {
    if (bindingDone || libraryLoaded || loading.valid())
        return;
    try {
        loading = std::async(std::launch::async, LoadLibrary);
    } catch (...) {
        // No thread to be had: Bind loads the library itself.
    }
}

void Bind() {
    if (bindingDone)
        return;
    bindingDone = true;
    if (!libraryLoaded) {
        library = loading.valid() ? loading.get() : LoadLibrary();
        libraryLoaded = true;
    }
    if (!library)
        return;
    // dlsym searches the library's dependencies too; a slot takes only an
    // export that lies in the engine library's own object.
    struct link_map* own = nullptr;
    if (dlinfo(library, RTLD_DI_LINKMAP, &own) != 0)
        own = nullptr;
    auto isOwn = [own](void* entry) {
        Dl_info info;
        struct link_map* map = nullptr;
        return own && dladdr1(entry, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) &&
               map == own;
    };
    for (int i = 0; i < ExportCount; ++i) {
        SlotEntry& slot = slots[i];
        if (slot.bound)
            continue;
        void* entry = dlsym(library, kExportNames[i]);
        slot.entry = entry && isOwn(entry) ? entry : reinterpret_cast<void*>(&FailureStub);
        slot.bound = true;
    }
}

const char* ExportName(int index) {
    return index >= 0 && index < ExportCount ? kExportNames[index] : "";
}

void* Slot(int index) {
    return slots.at(index).entry;
}
bool SlotBound(int index) {
    return slots.at(index).bound;
}
bool SlotFilled(int index) {
    return slots.at(index).entry != reinterpret_cast<void*>(&FailureStub);
}

} // namespace EngineBinding

namespace {

// A wrapper's argument or result type at the boundary: texts as pointers to
// their UTF-8 bytes, every other type unchanged.
template <typename T>
using AtBoundary = std::conditional_t<std::is_same_v<T, std::string>, const char*, T>;

// Calls the export in slot I through the wrapper of its C signature; R is the
// text wrapper's result: void (dropped), std::string (text) or a value.
template <int I, typename R, typename... A> R CallWithText(const A&... args) {
    return EngineBinding::Wrapper<I, AtBoundary<R>(AtBoundary<A>...)>::Call(args...);
}

// The argument bytes of each export, in binding order.
constexpr std::array<int, EngineBinding::ExportCount> kExportBytes = {
#define NQ_EXPORT(name, bytes) bytes,
#include "EngineExports.def"
#undef NQ_EXPORT
};

template <typename F> struct Arity;
template <typename R, typename... A> struct Arity<R (*)(A...)> {
    static constexpr int value = sizeof...(A);
};

} // namespace

#define SLOT(name) EngineBinding::Export_##name

#define NQ_TEXT_WRAPPER(result, name, params, args)                                                \
    result name params {                                                                           \
        return CallWithText<SLOT(name), result> args;                                              \
    }
#include "EngineTextWrappers.def"
#undef NQ_TEXT_WRAPPER

// Every wrapper takes as many arguments as its export's decoration says (4
// bytes each), and every operation of the engine's interface is in the list
// under the same decoration.
#define NQ_TEXT_WRAPPER(result, name, params, args)                                                \
    static_assert(4 * Arity<decltype(&::name)>::value == kExportBytes[SLOT(name)], #name);
#include "EngineTextWrappers.def"
#undef NQ_TEXT_WRAPPER
#define NQ_OP(result, name, bytes, params, args)                                                   \
    static_assert(4 * Arity<decltype(&::name)>::value == bytes, #name);                            \
    static_assert(kExportBytes[SLOT(name)] == bytes, #name);
#include "nightquill_ops.def"
#undef NQ_OP
