// The engine's shared state: the Irrlicht device that draws into the host's
// window, and the scene nodes by handle. Internal to the engine library.
#pragma once

#include <irrlicht.h>

#include "nightquill.h"

namespace nq {

// The device of the open display; before a display is opened, a device with
// Irrlicht's null driver, so that files (textures, meshes) can be read
// without a window. Never null after nqLibInit.
irr::IrrlichtDevice* Device();
irr::video::IVideoDriver* Driver();
irr::scene::ISceneManager* Scene();
irr::io::IFileSystem* FileSystem();
bool DisplayIsOpen();

// The scene node a handle names (camera, light, empty or mesh node); nullptr
// when it names none.
irr::scene::ISceneNode* FindNode(nq_handle node);

// Called by nqLibFinish: drops every object and device.
void ShutdownScene();

} // namespace nq
