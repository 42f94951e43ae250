// A display without a window: the software renderer draws into memory, where
// the host reads each frame back (nqDisplayPixels). Needs no X server, so a
// program without a desktop can render. Internal to the engine library.
#pragma once

#include <cstdint>

#include <irrlicht.h>

namespace nq::offscreen {

struct State;
void Destroy(State* state);

// Opens a width x height surface with Burning's Video; false when one is open
// already or Irrlicht cannot make the device.
bool Open(int width, int height);
// The offscreen device; nullptr while none is open.
irr::IrrlichtDevice* Device();
// Copies the last frame into pixels (width x height words, 0xAARRGGBB, row
// after row); false when no offscreen display is open or its size differs.
bool ReadFrame(std::uint32_t* pixels, int width, int height);
// Drops the device.
void Close();

} // namespace nq::offscreen
