// The visual that GLX would choose for a frame buffer configuration, worked
// out from the X server's own list of configurations.
//
// The child window that Irrlicht's OpenGL device draws into must be made with
// the visual of the configuration its device chooses (glXChooseFBConfig's
// first). Asking GLX on the engine's connection sets up the GL driver for that
// connection (tens of milliseconds at start-up, more than half of it again
// for Irrlicht's own connection after). The server's list is one request: it
// is filtered and ordered here as GLX's client library does (GLX 1.4's rules
// for glXChooseFBConfig), and the engine falls back to asking GLX when the
// device will not take the window (ChooseGlVisual in DisplayX11.cpp).
#pragma once

#include <X11/Xlib.h>

#include <vector>

namespace nq::display {

// The attributes Irrlicht's X11 device asks glXChooseFBConfig for first.
std::vector<int> GlConfigAttributes(bool alpha, int depthBits, bool doublebuffer, bool stencil,
                                    bool stereo);

// The visual of the first configuration glXChooseFBConfig would return for
// `attributes` (a GLX attribute list ended by None) on `screen`; 0 when the
// server has no GLX 1.3 configurations or none matches.
VisualID ServerGlVisual(Display* x, int screen, const int* attributes);

} // namespace nq::display
