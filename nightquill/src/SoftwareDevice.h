// Irrlicht's windowless device with the software renderer (Burning's Video),
// which draws into memory only: the engine's displays, in a window or in
// memory, take their frames from it. Internal to the engine library.
#pragma once

#include <cstdio>
#include <memory>

#include <irrlicht.h>

#include "IrrRef.h"

namespace nq {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
// The stream the device writes its text to; it must outlive the device.
using TextSink = std::unique_ptr<std::FILE, FileCloser>;

// Makes the device with the given parameters (their driver and size; device
// type and window are set here). The device is made for a terminal: it writes
// its frames as text to the stream given as its window, here `sink`, opened
// here on one that discards them, and sets handlers for SIGINT, SIGTERM and
// SIGABRT, which are given back at once to what the process had, since a
// library must not change how the host process answers signals. Nothing is
// made when the sink cannot be opened.
IrrRef<irr::IrrlichtDevice> MakeSoftwareDevice(irr::SIrrlichtCreationParameters params,
                                               TextSink& sink);

} // namespace nq
