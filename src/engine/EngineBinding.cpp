#include "EngineBinding.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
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

} // namespace

// Ends the process at once (no destructors run inside an engine call), after
// flushing whatever the program has already written.
void FailureStub() {
    std::fflush(nullptr);
    std::fprintf(stderr, "%s\n", kUnboundMessage);
    std::fflush(stderr);
    _exit(-1);
}

void Bind() {
    if (bindingDone) return;
    bindingDone = true;
    if (!libraryLoaded) {
        library = dlopen(kLibraryPath, RTLD_NOW | RTLD_LOCAL);
        libraryLoaded = true;
    }
    if (!library) return;
    for (int i = 0; i < ExportCount; ++i) {
        SlotEntry& slot = slots[i];
        if (slot.bound) continue;
        void* entry = dlsym(library, kExportNames[i]);
        slot.entry = entry ? entry : reinterpret_cast<void*>(&FailureStub);
        slot.bound = true;
    }
}

const char* ExportName(int index) {
    return index >= 0 && index < ExportCount ? kExportNames[index] : "";
}

void* Slot(int index) { return slots.at(index).entry; }
bool SlotBound(int index) { return slots.at(index).bound; }
bool SlotFilled(int index) {
    return slots.at(index).entry != reinterpret_cast<void*>(&FailureStub);
}

} // namespace EngineBinding

namespace {

// Calls the export in slot I as a function of the given signature.
template <int I, typename R, typename... A> R Call(A... args) {
    using Fn = R (*)(A...);
    return reinterpret_cast<Fn>(EngineBinding::Slot(I))(args...);
}

// A text result: copied at once; a null pointer gives "".
std::string Text(const char* text) { return text ? std::string(text) : std::string(); }

// How a wrapper's argument or result looks at the boundary: texts as pointers
// to their UTF-8 bytes, every other value unchanged.
template <typename T> struct AtBoundary {
    using type = T;
    static T Pass(T value) { return value; }
};
template <> struct AtBoundary<std::string> {
    using type = const char*;
    static const char* Pass(const std::string& text) { return text.c_str(); }
};
template <> struct AtBoundary<void> {
    using type = int; // a dropped result
};

// Calls the export in slot I with the texts converted; R is the wrapper's
// result: void (dropped), std::string (text) or a value passed back.
template <int I, typename R, typename... A> R CallWithText(const A&... args) {
    using Fn = typename AtBoundary<R>::type (*)(typename AtBoundary<A>::type...);
    auto fn = reinterpret_cast<Fn>(EngineBinding::Slot(I));
    if constexpr (std::is_void_v<R>)
        fn(AtBoundary<A>::Pass(args)...);
    else if constexpr (std::is_same_v<R, std::string>)
        return Text(fn(AtBoundary<A>::Pass(args)...));
    else
        return fn(AtBoundary<A>::Pass(args)...);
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

int nqLibInit() { return Call<SLOT(nqLibInit), int>(); }
int nqLibFinish() { return Call<SLOT(nqLibFinish), int>(); }
int nqDisplayOpen(int width, int height, int depth, int flags, nq_window window) {
    return Call<SLOT(nqDisplayOpen), int>(width, height, depth, flags, window);
}
int nqDisplayResize(int width, int height) { return Call<SLOT(nqDisplayResize), int>(width, height); }
int nqSceneAmbient(nq_color color) { return Call<SLOT(nqSceneAmbient), int>(color); }
int nqSceneBegin(int flags, nq_color background) {
    return Call<SLOT(nqSceneBegin), int>(flags, background);
}
int nqSceneRender(nq_handle camera) { return Call<SLOT(nqSceneRender), int>(camera); }
int nqSceneEnd() { return Call<SLOT(nqSceneEnd), int>(); }
nq_handle nqCameraNode(nq_handle parent) { return Call<SLOT(nqCameraNode), nq_handle>(parent); }
nq_handle nqLightNode(nq_handle parent) { return Call<SLOT(nqLightNode), nq_handle>(parent); }
nq_handle nqNodeEmpty(nq_handle parent) { return Call<SLOT(nqNodeEmpty), nq_handle>(parent); }
int nqNodeFree(nq_handle node) { return Call<SLOT(nqNodeFree), int>(node); }
int nqNodePosition(nq_handle node, float x, float y, float z) {
    return Call<SLOT(nqNodePosition), int>(node, x, y, z);
}
int nqNodeMove(nq_handle node, float x, float y, float z) {
    return Call<SLOT(nqNodeMove), int>(node, x, y, z);
}
int nqNodeRotate(nq_handle node, float pitch, float yaw, float roll) {
    return Call<SLOT(nqNodeRotate), int>(node, pitch, yaw, roll);
}
float nqNodePitch(nq_handle node) { return Call<SLOT(nqNodePitch), float>(node); }
float nqNodeYaw(nq_handle node) { return Call<SLOT(nqNodeYaw), float>(node); }
int nqNodeSetMaterial(nq_handle node, nq_handle material, int index) {
    return Call<SLOT(nqNodeSetMaterial), int>(node, material, index);
}
nq_handle nqMeshLoad(const std::string& file) {
    return Call<SLOT(nqMeshLoad), nq_handle>(file.c_str());
}
int nqMeshFree(nq_handle mesh) { return Call<SLOT(nqMeshFree), int>(mesh); }
nq_handle nqMeshNode(nq_handle mesh, nq_handle parent, int a, int b) {
    return Call<SLOT(nqMeshNode), nq_handle>(mesh, parent, a, b);
}
int nqMeshVerticesColor(nq_handle mesh, nq_color color, int mode) {
    return Call<SLOT(nqMeshVerticesColor), int>(mesh, color, mode);
}
int nqMouseX() { return Call<SLOT(nqMouseX), int>(); }
int nqMouseY() { return Call<SLOT(nqMouseY), int>(); }
int nqMousePosition(int x, int y) { return Call<SLOT(nqMousePosition), int>(x, y); }
nq_color nqGetColor(int alpha, int red, int green, int blue) {
    return Call<SLOT(nqGetColor), nq_color>(alpha, red, green, blue);
}
int nqGetRed(nq_color color) { return Call<SLOT(nqGetRed), int>(color); }
int nqGetGreen(nq_color color) { return Call<SLOT(nqGetGreen), int>(color); }
int nqGetBlue(nq_color color) { return Call<SLOT(nqGetBlue), int>(color); }
nq_handle nqMaterialCreate(const std::string& name) {
    return Call<SLOT(nqMaterialCreate), nq_handle>(name.c_str());
}
nq_handle nqMaterialLoad(const std::string& file) {
    return Call<SLOT(nqMaterialLoad), nq_handle>(file.c_str());
}
int nqMaterialSave(nq_handle material, const std::string& file, const std::string& folder) {
    return Call<SLOT(nqMaterialSave), int>(material, file.c_str(), folder.c_str());
}
int nqMaterialFree(nq_handle material) { return Call<SLOT(nqMaterialFree), int>(material); }
int nqMaterialSetType(nq_handle material, int type) {
    return Call<SLOT(nqMaterialSetType), int>(material, type);
}
int nqMaterialSetFlags(nq_handle material, int flags) {
    return Call<SLOT(nqMaterialSetFlags), int>(material, flags);
}
int nqMaterialSetTexture(nq_handle material, nq_handle texture, int layer) {
    return Call<SLOT(nqMaterialSetTexture), int>(material, texture, layer);
}
int nqMaterialSetAmbient(nq_handle material, nq_color color) {
    return Call<SLOT(nqMaterialSetAmbient), int>(material, color);
}
int nqMaterialSetDiffuse(nq_handle material, nq_color color) {
    return Call<SLOT(nqMaterialSetDiffuse), int>(material, color);
}
int nqMaterialSetEmissive(nq_handle material, nq_color color) {
    return Call<SLOT(nqMaterialSetEmissive), int>(material, color);
}
int nqMaterialSetSpecular(nq_handle material, nq_color color) {
    return Call<SLOT(nqMaterialSetSpecular), int>(material, color);
}
int nqMaterialSetShininess(nq_handle material, float value) {
    return Call<SLOT(nqMaterialSetShininess), int>(material, value);
}
int nqMaterialSetParam(nq_handle material, float value) {
    return Call<SLOT(nqMaterialSetParam), int>(material, value);
}
std::string nqMaterialGetName(nq_handle material) {
    return Text(Call<SLOT(nqMaterialGetName), const char*>(material));
}
int nqMaterialGetType(nq_handle material) { return Call<SLOT(nqMaterialGetType), int>(material); }
int nqMaterialGetFlags(nq_handle material) { return Call<SLOT(nqMaterialGetFlags), int>(material); }
nq_handle nqMaterialGetTexture(nq_handle material, int layer) {
    return Call<SLOT(nqMaterialGetTexture), nq_handle>(material, layer);
}
nq_color nqMaterialGetAmbient(nq_handle material) {
    return Call<SLOT(nqMaterialGetAmbient), nq_color>(material);
}
nq_color nqMaterialGetDiffuse(nq_handle material) {
    return Call<SLOT(nqMaterialGetDiffuse), nq_color>(material);
}
nq_color nqMaterialGetEmissive(nq_handle material) {
    return Call<SLOT(nqMaterialGetEmissive), nq_color>(material);
}
nq_color nqMaterialGetSpecular(nq_handle material) {
    return Call<SLOT(nqMaterialGetSpecular), nq_color>(material);
}
float nqMaterialGetShininess(nq_handle material) {
    return Call<SLOT(nqMaterialGetShininess), float>(material);
}
float nqMaterialGetParam(nq_handle material) {
    return Call<SLOT(nqMaterialGetParam), float>(material);
}
nq_handle nqTextureLoad(const std::string& file, int flags) {
    return Call<SLOT(nqTextureLoad), nq_handle>(file.c_str(), flags);
}
int nqTextureFree(nq_handle texture) { return Call<SLOT(nqTextureFree), int>(texture); }
std::string nqTextureFile(nq_handle texture) {
    return Text(Call<SLOT(nqTextureFile), const char*>(texture));
}
nq_handle nqXMLRead(const std::string& file) {
    return Call<SLOT(nqXMLRead), nq_handle>(file.c_str());
}
nq_handle nqXMLWrite(const std::string& file) {
    return Call<SLOT(nqXMLWrite), nq_handle>(file.c_str());
}
int nqXMLClose(nq_handle xml) { return Call<SLOT(nqXMLClose), int>(xml); }
int nqXMLReadNode(nq_handle reader) { return Call<SLOT(nqXMLReadNode), int>(reader); }
int nqXMLNodeType(nq_handle reader) { return Call<SLOT(nqXMLNodeType), int>(reader); }
std::string nqXMLNodeName(nq_handle reader) {
    return Text(Call<SLOT(nqXMLNodeName), const char*>(reader));
}
std::string nqXMLNodeData(nq_handle reader) {
    return Text(Call<SLOT(nqXMLNodeData), const char*>(reader));
}
int nqXMLWriteHeader(nq_handle writer) { return Call<SLOT(nqXMLWriteHeader), int>(writer); }
void nqXMLWriteElement(nq_handle writer, const std::string& name, const std::string& attributes,
                       int empty) {
    Call<SLOT(nqXMLWriteElement), int>(writer, name.c_str(), attributes.c_str(), empty);
}
void nqXMLWriteClosingTag(nq_handle writer, const std::string& name) {
    Call<SLOT(nqXMLWriteClosingTag), int>(writer, name.c_str());
}
void nqXMLWriteText(nq_handle writer, const std::string& text) {
    Call<SLOT(nqXMLWriteText), int>(writer, text.c_str());
}
int nqXMLWriteLineBreak(nq_handle writer) { return Call<SLOT(nqXMLWriteLineBreak), int>(writer); }

#define NQ_TEXT_WRAPPER(result, name, params, args)                                            \
    result name params { return CallWithText<SLOT(name), result> args; }
#include "EngineTextWrappers.def"
#undef NQ_TEXT_WRAPPER

// Every wrapper takes as many arguments as its export's decoration says (4
// bytes each), and every operation of the engine's interface is in the list
// under the same decoration.
#define NQ_TEXT_WRAPPER(result, name, params, args)                                            \
    static_assert(4 * Arity<decltype(&::name)>::value == kExportBytes[SLOT(name)], #name);
#include "EngineTextWrappers.def"
#undef NQ_TEXT_WRAPPER
#define NQ_OP(result, name, bytes, params, args)                                                   \
    static_assert(4 * Arity<decltype(&::name)>::value == bytes, #name);                        \
    static_assert(kExportBytes[SLOT(name)] == bytes, #name);
#include "nightquill_ops.def"
#undef NQ_OP
