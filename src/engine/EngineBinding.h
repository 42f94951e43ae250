// EngineBinding: loads the engine library "../rovezezevo.zoz" once at start-up
// and binds each of its exports, by decorated name, into a slot of its own.
// The editor calls the engine only through these slots, with the typed
// functions below (texts as UTF-8 std::string).
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "nightquill.h"

namespace EngineBinding {

// Export indexes, in binding order.
enum Export : int {
#define NQ_EXPORT(name, bytes) Export_##name,
#include "EngineExports.def"
#undef NQ_EXPORT
    ExportCount
};

// The library file, relative to the current directory at binding time.
inline constexpr const char* kLibraryPath = "../rovezezevo.zoz";
// What the failure stub writes before it ends the process with status -1.
inline constexpr const char* kUnboundMessage = "Attempt to call uninitialized function pointer";

// Starts loading the library on a thread of its own, so that the toolkit can
// come up meanwhile; Bind() takes the library from it. Optional: without it,
// Bind() loads the library itself.
void StartLoading();

// Loads the library and binds every slot; runs at most once per process.
// Nothing is reported here: a missing library or export leaves its slots at
// the failure stub, which ends the process when first called.
void Bind();

// The decorated name of an export, e.g. "_nqMaterialSetTexture@12".
const char* ExportName(int index);
// The entry point in a slot (the failure stub when unbound or missing).
void* Slot(int index);
bool SlotBound(int index);
bool SlotFilled(int index); // bound to a real export, not the stub
// The shared failure stub.
[[noreturn]] void FailureStub();

// The entry point in slot `index` as a function of type Fn. An unbound slot
// ends the process here rather than through the stub called as Fn: the stub
// takes no arguments, and a call through another function type is undefined.
template <typename Fn> Fn Entry(int index) {
    void* entry = Slot(index);
    if (entry == reinterpret_cast<void*>(&FailureStub))
        FailureStub();
    return reinterpret_cast<Fn>(entry);
}

// How a value of the engine's C interface looks to the editor: texts as UTF-8
// std::string (arguments by reference, results copied), everything else as it is.
template <typename T> struct EditorValue {
    using Argument = T;
    using Result = T;
    static T Pass(T value) { return value; }
    static T Take(T value) { return value; }
};
template <> struct EditorValue<const char*> {
    using Argument = const std::string&;
    using Result = std::string;
    static const char* Pass(const std::string& text) { return text.c_str(); }
    // A null text gives "".
    static std::string Take(const char* text) { return text ? std::string(text) : std::string(); }
};
template <> struct EditorValue<void> {
    using Result = void; // dropped
};

// The editor's wrapper of the export in slot I whose C signature is Signature.
template <int I, typename Signature> struct Wrapper;
template <int I, typename R, typename... A> struct Wrapper<I, R(A...)> {
    static typename EditorValue<R>::Result Call(typename EditorValue<A>::Argument... args) {
        auto engine = Entry<R (*)(A...)>(I);
        if constexpr (std::is_void_v<R>)
            engine(EditorValue<A>::Pass(args)...);
        else
            return EditorValue<R>::Take(engine(EditorValue<A>::Pass(args)...));
    }
};

} // namespace EngineBinding

// The engine operations the editor calls, each a wrapper generated from the
// engine's own list of operations with the engine's argument types, so a
// wrapper cannot drift from the operation it calls. Text arguments cross the
// boundary as UTF-8 and are released after the call; text results are copied
// at once (a null result becomes "").
#define NQ_OP(ret, name, bytes, params, args)                                                      \
    inline constexpr auto& name =                                                                  \
        EngineBinding::Wrapper<EngineBinding::Export_##name, ret params>::Call;
#include "nightquill_ops.def"
#undef NQ_OP

// The text wrappers of the exports the editor does not call, in the same
// style: texts in as UTF-8, text results copied (null gives "").
#define NQ_TEXT_WRAPPER(result, name, params, args) result name params;
#include "EngineTextWrappers.def"
#undef NQ_TEXT_WRAPPER
