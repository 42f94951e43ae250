// The engine's C interface: one thunk per operation, generated from the list
// of operations. Each calls the internal operation and gives back the
// operation's failure value (0, 0.0 or the empty text) when it throws, so no
// exception ever crosses into a caller that cannot handle one.
#include "Ops.h"
#include "nightquill.h"

namespace {

template <typename T> T Failure() noexcept {
    return T{};
}
template <> const char* Failure<const char*>() noexcept {
    return "";
}

} // namespace

// The thunk's C++ name is that of the operation with a prefix (the internal
// function already has the plain name); its symbol is the link name.
#define NQ_OP(ret, name, bytes, params, args)                                                      \
    extern "C" __attribute__((visibility("default")))                                              \
    ret nqExport_##name params noexcept __asm__("_" #name "$" #bytes);                             \
    extern "C" ret nqExport_##name params noexcept {                                               \
        try {                                                                                      \
            return nq::name args;                                                                  \
        } catch (...) {                                                                            \
            return Failure<ret>();                                                                 \
        }                                                                                          \
    }
#include "nightquill_ops.def"
#undef NQ_OP
