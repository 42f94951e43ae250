// The engine context: every table the engine keeps between calls, in one
// object that nqLibInit makes and nqLibFinish ends. Internal to the engine
// library.
#pragma once

#include <irrlicht.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FileIdentity.h"
#include "Handles.h"
#include "IrrRef.h"
#include "Material.h"
#include "MeshData.h"
#include "Nodes.h"

namespace nq {

// Owns an object whose type only its own source file defines: that file
// declares a Destroy overload for it next to the type's name, so holders need
// not see the type.
template <typename T> struct Destroyer {
    void operator()(T* p) const { Destroy(p); }
};
template <typename T> using Owned = std::unique_ptr<T, Destroyer<T>>;

class XmlReader;
class XmlWriter;
void Destroy(XmlReader* reader);
void Destroy(XmlWriter* writer);
struct TextureStore;
void Destroy(TextureStore* store);
Owned<TextureStore> NewTextureStore();

struct ShaderVariants;
void Destroy(ShaderVariants* variants);
Owned<ShaderVariants> NewShaderVariants();

namespace frame {
struct Pictures;
void Destroy(Pictures* pictures);
Owned<Pictures> NewPictures();
} // namespace frame

namespace loader {
struct State;
void Destroy(State* state);
Owned<State> NewState();
} // namespace loader

namespace display {
struct State;
void Destroy(State* state);
} // namespace display

namespace offscreen {
struct State;
void Destroy(State* state);
} // namespace offscreen

// The frame between nqSceneBegin and nqSceneEnd (SceneFrame.cpp).
struct FrameInProgress {
    bool open = false;    // between nqSceneBegin and nqSceneEnd
    bool drawing = false; // the driver's scene has begun
    bool skipped = false; // the first render found the picture unchanged
    int renders = 0;
    int flags = 0;
    irr::video::SColor background;
    irr::scene::ICameraSceneNode* firstCamera = nullptr;
};

// The pointer as last read or moved (MouseOps.cpp), kept for the moments it
// is on another screen.
struct PointerReading {
    int x = 0;
    int y = 0;
    // Whether x and y are still unread since the last query or move.
    bool freshX = false;
    bool freshY = false;
};

class EngineContext {
  public:
    EngineContext();
    EngineContext(const EngineContext&) = delete;
    EngineContext& operator=(const EngineContext&) = delete;
    ~EngineContext();

    // Releases everything, in this order:
    //  1. what was made with a device (textures, shader materials) goes back
    //     to it through the device-drop hooks, while every device is alive;
    //  2. XML writers are dropped without writing their files, readers closed;
    //  3. materials, with the textures they loaded, then every texture handle
    //     and cached image;
    //  4. the loader process is ended;
    //  5. node references, before the scene they live in goes;
    //  6. meshes (plain data);
    //  7. the display: its device, then Irrlicht's X connection, the
    //     engine's windows and its own connection (see display::State); or
    //     the offscreen display's device;
    //  8. the windowless device;
    //  9. the process's X error handler is given back.
    // The frame in progress, the pictures it is compared with, the shader
    // variants compiled for the display's driver, the background the vertex
    // glow blends over and the pointer reading are plain data and go with the
    // context.
    // Each step only uses what later steps release. The members are declared
    // in the reverse order, so that destroying them goes the same way.
    void Finish();

    // Devices: the windowless one (Irrlicht's null driver, made on first use
    // while no display is open) and the open display, or null: one in a host
    // window, or one drawing into memory (at most one of the two).
    IrrRef<irr::IrrlichtDevice> windowless;
    Owned<display::State> display;
    Owned<offscreen::State> offscreen;
    HandleTable<MeshData> meshes;
    // Meshes the loader read for a load that did not wait for them, by path,
    // until the next load of that file takes them (MeshFile.cpp).
    std::map<std::string, std::pair<loader::FileIdentity, MeshData>> arrivedMeshes;
    HandleTable<NodeEntry> nodes; // references into a device's scene
    Owned<loader::State> loader = loader::NewState();
    Owned<TextureStore> textures = NewTextureStore();
    HandleTable<std::string> namedTextures; // textures that keep a name only
    HandleTable<Material> materials;
    HandleTable<Owned<XmlReader>> xmlReaders;
    HandleTable<Owned<XmlWriter>> xmlWriters;
    // Run just before a device is dropped; see AtDeviceDrop.
    std::vector<void (*)()> dropHooks;
    FrameInProgress frame;
    // The last frame was left to the next one after a step that took a
    // large answer (SceneFrame.cpp): the next is drawn whatever its step did.
    bool frameDeferred = false;
    Owned<frame::Pictures> pictures = frame::NewPictures();     // FrameState.cpp
    Owned<ShaderVariants> shaderVariants = NewShaderVariants(); // MaterialShaders.cpp
    irr::video::SColor glowBackground{255, 0, 0, 0};            // VertexGlow.cpp
    PointerReading pointer;
};

// The current engine context; made on first use when nqLibInit has not made
// one, so that every operation works on a table. Never null.
EngineContext& Engine();

// The current engine context, nullptr when there is none; makes none.
EngineContext* EngineIfStarted();

// Makes the context if there is none (nqLibInit).
void StartEngine();
// Finishes and ends the current context, if any (nqLibFinish); the next call
// of Engine or StartEngine makes a new one.
void FinishEngine();

} // namespace nq
