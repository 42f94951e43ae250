// Irrlicht's windowless device with the software renderer (Burning's Video),
// which draws into memory only: the engine's displays, in a window or in
// memory, take their frames from it. Internal to the engine library.
#pragma once

#include <cstdio>

#include <irrlicht.h>

#include "IrrRef.h"

namespace nq {

// Makes the device with the given parameters (their driver and size; device
// type and window are set here). The device is made for a terminal: it writes
// its frames as text to the stream given as its window, here `sink` (one that
// discards them; it must outlive the device), and sets handlers for SIGINT,
// SIGTERM and SIGABRT, which are given back at once to what the process had,
// since a library must not change how the host process answers signals.
IrrRef<irr::IrrlichtDevice> MakeSoftwareDevice(irr::SIrrlichtCreationParameters params,
                                               std::FILE* sink);

} // namespace nq
