// The engine context, and the device the engine works with: the open
// display's, or else a windowless one with Irrlicht's null driver, made on
// first use.
#include "Engine.h"

#include <algorithm>
#include <utility>

#include "Context.h"
#include "Display.h"
#include "Loader.h"
#include "Offscreen.h"
#include "Texture.h"
#include "Xml.h"

namespace nq {
namespace {

// Deliberately never destroyed at exit: a process that ends without
// nqLibFinish must not drop devices after the GL and X libraries have ended.
EngineContext* current = nullptr;

void RunDropHooks() {
    // A hook may register another; copy first.
    const auto hooks = Engine().dropHooks;
    for (auto* hook : hooks)
        hook();
}

} // namespace

EngineContext::EngineContext() = default;
EngineContext::~EngineContext() = default;

void EngineContext::Finish() {
    RunDropHooks();
    DropAllXml();
    FreeAllMaterials();
    ForgetTextures();
    loader::Stop();
    nodes.Clear();
    meshes.Clear();
    display::Close();
    offscreen::Close();
    windowless.Reset();
    display::RestoreErrorHandler();
    dropHooks.clear();
}

EngineContext& Engine() {
    if (!current)
        current = new EngineContext();
    return *current;
}

EngineContext* EngineIfStarted() {
    return current;
}

void StartEngine() {
    Engine();
}

void FinishEngine() {
    if (!current)
        return;
    current->Finish();
    delete std::exchange(current, nullptr);
}

// The open display's device, in a window or in memory; nullptr while none is open.
irr::IrrlichtDevice* OpenDisplayDevice() {
    if (auto* device = display::Device())
        return device;
    return offscreen::Device();
}

irr::IrrlichtDevice* Device() {
    if (auto* device = OpenDisplayDevice())
        return device;
    auto& windowless = Engine().windowless;
    if (!windowless) {
        irr::SIrrlichtCreationParameters params;
        params.DriverType = irr::video::EDT_NULL;
        params.LoggingLevel = irr::ELL_NONE;
        windowless = IrrRef<irr::IrrlichtDevice>::Adopt(irr::createDeviceEx(params));
    }
    return windowless.Get();
}

irr::video::IVideoDriver* Driver() {
    auto* device = Device();
    return device ? device->getVideoDriver() : nullptr;
}

irr::scene::ISceneManager* Scene() {
    auto* device = Device();
    return device ? device->getSceneManager() : nullptr;
}

irr::io::IFileSystem* FileSystem() {
    auto* device = Device();
    return device ? device->getFileSystem() : nullptr;
}

bool DisplayIsOpen() {
    return OpenDisplayDevice() != nullptr;
}

irr::video::E_DRIVER_TYPE DisplayDriverType() {
    auto* device = OpenDisplayDevice();
    return device ? device->getVideoDriver()->getDriverType() : irr::video::EDT_NULL;
}

void AtDeviceDrop(void (*release)()) {
    auto& hooks = Engine().dropHooks;
    if (release && std::find(hooks.begin(), hooks.end(), release) == hooks.end())
        hooks.push_back(release);
}

// Called once a display has opened: what was made with the windowless
// device goes with it. Meshes are plain vertex data and stay.
void DisplayOpened() {
    auto& context = Engine();
    if (!context.windowless)
        return;
    RunDropHooks();
    context.nodes.Clear();
    context.windowless.Reset();
}

} // namespace nq
