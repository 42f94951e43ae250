// Display operations: open the engine's display in a host window, resize it.
#include <malloc.h>

#include "Display.h"
#include "Engine.h"
#include "Offscreen.h"
#include "Ops.h"

namespace {

// Larger surfaces are refused rather than allocated.
constexpr int maxSide = 8192;

int Magnitude(int side) {
    return side < 0 ? (side < -maxSide ? maxSide + 1 : -side) : side;
}

} // namespace

// Negative sizes choose the software renderer, the OpenGL flag OpenGL, and
// anything else the default renderer; a size of 0 takes the host window's.
// The depth is the X visual's own.
int nq::nqDisplayOpen(int width, int height, int /*depth*/, int flags, nq_window window) {
    using nq::display::Renderer;
    if (nq::DisplayIsOpen() || window == 0)
        return 0;
    if (Magnitude(width) > maxSide || Magnitude(height) > maxSide)
        return 0;
    const Renderer renderer = width < 0 || height < 0      ? Renderer::Software
                              : (flags & NQ_DRIVER_OPENGL) ? Renderer::OpenGL
                                                           : Renderer::Default;
    if (!nq::display::Open(Magnitude(width), Magnitude(height), renderer,
                           static_cast<unsigned long>(static_cast<uint32_t>(window))))
        return 0;
    // Drawing a large mesh allocates and frees tens of megabytes for every
    // frame (the rasteriser's vertex and bin buffers): freed memory is kept
    // for the next frame rather than given back to the system and faulted in
    // again, blocks of up to 16 MiB in the heap and up to 64 MiB of them at its
    // top. Blocks larger than that (pictures of 2048 x 2048 and up) still go
    // back when freed, so that memory does not grow with every texture a user
    // has looked at.
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    nq::DisplayOpened();
    return 1;
}

int nq::nqDisplayResize(int width, int height) {
    if (width > maxSide || height > maxSide)
        return 0;
    return nq::display::Resize(width, height) ? 1 : 0;
}

// A display drawn into memory, for programs without a window: the software
// renderer only (an OpenGL context needs a window in this engine, so the
// OpenGL flag is refused). Frames are drawn as in a window and read back with
// nqDisplayPixels.
int nq::nqDisplayOffscreen(int width, int height, int flags) {
    if (nq::DisplayIsOpen() || (flags & NQ_DRIVER_OPENGL) != 0)
        return 0;
    if (width < 1 || height < 1 || width > maxSide || height > maxSide)
        return 0;
    if (!nq::offscreen::Open(width, height))
        return 0;
    nq::DisplayOpened();
    return 1;
}

// Copies the offscreen display's last frame into pixels: width x height words
// of 0xAARRGGBB, row after row, top row first. 0 when no offscreen display is
// open or its size is not width x height.
int nq::nqDisplayPixels(uint32_t* pixels, int width, int height) {
    return nq::offscreen::ReadFrame(pixels, width, height) ? 1 : 0;
}
