// The device the engine works with: the open display's, or else a windowless
// one with Irrlicht's null driver, made on first use.
#include "Engine.h"

#include <algorithm>
#include <vector>

#include "Display.h"
#include "Loader.h"
#include "Nodes.h"
#include "Texture.h"

namespace nq {
namespace {

irr::IrrlichtDevice* windowless = nullptr;
std::vector<void (*)()> dropHooks;

void RunDropHooks() {
    // A hook may register another; copy first.
    const auto hooks = dropHooks;
    for (auto* hook : hooks)
        hook();
}

void DropWindowless() {
    if (windowless)
        std::exchange(windowless, nullptr)->drop();
}

} // namespace

irr::IrrlichtDevice* Device() {
    if (auto* device = display::Device())
        return device;
    if (!windowless) {
        irr::SIrrlichtCreationParameters params;
        params.DriverType = irr::video::EDT_NULL;
        params.LoggingLevel = irr::ELL_NONE;
        windowless = irr::createDeviceEx(params);
    }
    return windowless;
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
    return display::Device() != nullptr;
}

irr::video::E_DRIVER_TYPE DisplayDriverType() {
    auto* device = display::Device();
    return device ? device->getVideoDriver()->getDriverType() : irr::video::EDT_NULL;
}

void AtDeviceDrop(void (*release)()) {
    if (release && std::find(dropHooks.begin(), dropHooks.end(), release) == dropHooks.end())
        dropHooks.push_back(release);
}

// Called once a display has opened: what was made with the windowless
// device goes with it. Meshes are plain vertex data and stay.
void DisplayOpened() {
    if (!windowless)
        return;
    RunDropHooks();
    ClearNodes();
    DropWindowless();
}

void ShutdownScene() {
    RunDropHooks();
    ForgetTextures();
    loader::Stop();
    ClearNodes();
    ClearMeshes();
    display::Close();
    DropWindowless();
}

} // namespace nq
