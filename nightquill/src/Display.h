// The engine's display: a child window inside the host's X11 window, the
// Irrlicht device that draws into it, and the pointer over it.
#pragma once

#include <irrlicht.h>

namespace nq::display {

enum class Renderer {
    Default,  // OpenGL, or the software renderer when no GL context can be made
    OpenGL,   // OpenGL, falling back to software in the same way
    Software, // Burning's Video, presented through shared memory or XPutImage
};

// Opens the display inside the host window, width x height pixels (a size
// of 0 takes the host window's). Returns the new device, nullptr when the
// host window is unusable or no renderer works.
irr::IrrlichtDevice* Open(int width, int height, Renderer renderer, unsigned long hostWindow);
// The open display's device; nullptr while none is open.
irr::IrrlichtDevice* Device();
// False while no display is open, and once the display's window has been
// destroyed (the host window went first, as Poll learns): nothing may be
// drawn then, since the GL implementation would draw into a surface of
// unknown size. Asks the X server nothing.
bool CanDraw();
// Takes in the events the X server has sent so far, without waiting: the
// display's window destroyed, exposed, or its host window resized (the
// display then takes the host's size). Called once at the start of a frame,
// which is when the software renderer's render target takes the display's size.
void Poll();
// A number that changes whenever the picture on the screen needs drawing
// again although the scene did not change: an exposure, a new size.
unsigned long Changes();
// The colour the X server fills exposed or newly grown parts of the display
// with until the next frame reaches them.
void SetBackground(unsigned red, unsigned green, unsigned blue);
// Gives the drawing surface a new size; false for sizes below 1.
bool Resize(int width, int height);
// Begins a frame on the driver, clearing the colour and depth of what the
// frame is drawn into as asked (the software display's render target).
bool BeginFrame(irr::video::IVideoDriver* driver, bool clearColour, bool clearDepth,
                irr::video::SColor colour);
// Ends the frame the driver has drawn and shows it; without a display, ends
// it only. The engine shows the software renderer's frames itself: Irrlicht's
// own presenting of them is its windowless device's terminal output.
bool EndFrame(irr::video::IVideoDriver* driver);
// The pointer in the display's pixel coordinates; false while it is not on
// the display's screen or no display is open.
bool PointerPosition(int& x, int& y);
// Moves the pointer without waiting for the server: a later PointerPosition
// sees it moved.
bool MovePointer(int x, int y);
// Drops the device and the windows, and closes the X connections.
void Close();
// Gives the process's X error handler back to the one that was there before
// the first display opened, unless another has been put in front of the
// engine's since. Until then the engine's handler passes on every error that
// is not on its connections or its windows.
void RestoreErrorHandler();

} // namespace nq::display

namespace nq {
// Called by nqDisplayOpen once the display is open: releases what was made
// with the windowless device, and drops it.
void DisplayOpened();
} // namespace nq
