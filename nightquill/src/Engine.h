// The device the engine draws and reads files with, and the scene nodes by
// handle. The tables behind them live in the engine context (Context.h).
// Internal to the engine library.
#pragma once

#include <irrlicht.h>

#include "nightquill.h"

namespace nq {

// The device of the open display; while none is open, a device with
// Irrlicht's null driver, made on first use, so that files (textures, meshes)
// can be read without a window. Null only when Irrlicht cannot make even that
// device; Driver, Scene and FileSystem are then null too.
irr::IrrlichtDevice* Device();
irr::video::IVideoDriver* Driver();
irr::scene::ISceneManager* Scene();
irr::io::IFileSystem* FileSystem();
// Whether a display is open, in a host window or in memory.
bool DisplayIsOpen();
// The open display's device, in a host window or in memory; nullptr while
// none is open.
irr::IrrlichtDevice* OpenDisplayDevice();

// The renderer of the open display: EDT_OPENGL or EDT_BURNINGSVIDEO, or
// EDT_NULL while no display is open.
irr::video::E_DRIVER_TYPE DisplayDriverType();

// The scene node a handle names (camera, light, empty or mesh node); nullptr
// when it names none.
irr::scene::ISceneNode* FindNode(nq_handle node);
// The mesh node a handle names; nullptr for any other handle. Its mesh has
// tangents (EVT_TANGENTS vertices), so normal and parallax map materials work.
irr::scene::IMeshSceneNode* FindMeshNode(nq_handle node);

// Registers a function that releases objects made with the current device
// (textures, materials): it runs just before that device is dropped, when an
// opening display replaces the windowless device and in nqLibFinish. Objects
// of the old device must not be used afterwards. Registering twice is harmless.
void AtDeviceDrop(void (*release)());

} // namespace nq
