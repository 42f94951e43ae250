// EngineBinding: loads the engine library "../rovezezevo.zoz" once at start-up
// and binds each of its exports, by decorated name, into a slot of its own.
// The editor calls the engine only through these slots, with the typed
// functions below (texts as UTF-8 std::string).
#pragma once

#include <cstdint>
#include <string>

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
void FailureStub();

} // namespace EngineBinding

// The engine operations the editor calls. Text arguments cross the boundary as
// UTF-8 and are released after the call; text results are copied at once
// (a null result becomes "").
#define NQ_TEXT_PARAM const std::string&
int nqLibInit();
int nqLibFinish();
int nqDisplayOpen(int width, int height, int depth, int flags, nq_window window);
int nqDisplayResize(int width, int height);
int nqSceneAmbient(nq_color color);
int nqSceneBegin(int flags, nq_color background);
int nqSceneRender(nq_handle camera);
int nqSceneEnd();
nq_handle nqCameraNode(nq_handle parent);
nq_handle nqLightNode(nq_handle parent);
nq_handle nqNodeEmpty(nq_handle parent);
int nqNodeFree(nq_handle node);
int nqNodePosition(nq_handle node, float x, float y, float z);
int nqNodeMove(nq_handle node, float x, float y, float z);
int nqNodeRotate(nq_handle node, float pitch, float yaw, float roll);
float nqNodePitch(nq_handle node);
float nqNodeYaw(nq_handle node);
int nqNodeSetMaterial(nq_handle node, nq_handle material, int index);
nq_handle nqMeshLoad(NQ_TEXT_PARAM file);
int nqMeshFree(nq_handle mesh);
nq_handle nqMeshNode(nq_handle mesh, nq_handle parent, int a, int b);
int nqMeshVerticesColor(nq_handle mesh, nq_color color, int mode);
int nqMouseX();
int nqMouseY();
int nqMousePosition(int x, int y);
nq_color nqGetColor(int alpha, int red, int green, int blue);
int nqGetRed(nq_color color);
int nqGetGreen(nq_color color);
int nqGetBlue(nq_color color);
nq_handle nqMaterialCreate(NQ_TEXT_PARAM name);
nq_handle nqMaterialLoad(NQ_TEXT_PARAM file);
// Returns nonzero when the file was written.
int nqMaterialSave(nq_handle material, NQ_TEXT_PARAM file, NQ_TEXT_PARAM folder);
int nqMaterialFree(nq_handle material);
int nqMaterialSetType(nq_handle material, int type);
int nqMaterialSetFlags(nq_handle material, int flags);
int nqMaterialSetTexture(nq_handle material, nq_handle texture, int layer);
int nqMaterialSetAmbient(nq_handle material, nq_color color);
int nqMaterialSetDiffuse(nq_handle material, nq_color color);
int nqMaterialSetEmissive(nq_handle material, nq_color color);
int nqMaterialSetSpecular(nq_handle material, nq_color color);
int nqMaterialSetShininess(nq_handle material, float value);
int nqMaterialSetParam(nq_handle material, float value);
std::string nqMaterialGetName(nq_handle material);
int nqMaterialGetType(nq_handle material);
int nqMaterialGetFlags(nq_handle material);
nq_handle nqMaterialGetTexture(nq_handle material, int layer);
nq_color nqMaterialGetAmbient(nq_handle material);
nq_color nqMaterialGetDiffuse(nq_handle material);
nq_color nqMaterialGetEmissive(nq_handle material);
nq_color nqMaterialGetSpecular(nq_handle material);
float nqMaterialGetShininess(nq_handle material);
float nqMaterialGetParam(nq_handle material);
nq_handle nqTextureLoad(NQ_TEXT_PARAM file, int flags);
int nqTextureFree(nq_handle texture);
std::string nqTextureFile(nq_handle texture);
nq_handle nqXMLRead(NQ_TEXT_PARAM file);
nq_handle nqXMLWrite(NQ_TEXT_PARAM file);
int nqXMLClose(nq_handle xml);
int nqXMLReadNode(nq_handle reader);
int nqXMLNodeType(nq_handle reader);
std::string nqXMLNodeName(nq_handle reader);
std::string nqXMLNodeData(nq_handle reader);
int nqXMLWriteHeader(nq_handle writer);
void nqXMLWriteElement(nq_handle writer, NQ_TEXT_PARAM name, NQ_TEXT_PARAM attributes, int empty);
void nqXMLWriteClosingTag(nq_handle writer, NQ_TEXT_PARAM name);
void nqXMLWriteText(nq_handle writer, NQ_TEXT_PARAM text);
int nqXMLWriteLineBreak(nq_handle writer);
#undef NQ_TEXT_PARAM

// The text wrappers of the exports the editor does not call, in the same
// style: texts in as UTF-8, text results copied (null gives "").
#define NQ_TEXT_WRAPPER(result, name, params, args) result name params;
#include "EngineTextWrappers.def"
#undef NQ_TEXT_WRAPPER
