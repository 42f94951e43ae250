// The offscreen display: Irrlicht's windowless software device
// (SoftwareDevice.h), which needs no window system; frames are read back from
// its back buffer. Its text output goes to /dev/null.
#include "Offscreen.h"

#include <cstdio>
#include <memory>

#include "Context.h"
#include "Engine.h"
#include "SoftwareDevice.h"

namespace nq::offscreen {

// The device goes before the file it prints to.
struct State {
    TextSink sink;
    IrrRef<irr::IrrlichtDevice> device;
    int width = 0;
    int height = 0;
};

void Destroy(State* state) {
    delete state;
}

namespace {

State* Current() {
    return Engine().offscreen.get();
}

} // namespace

bool Open(int width, int height) {
    // Only one offscreen display exists at a time: a second Open fails until Close.
    if (Current() || width < 1 || height < 1)
        return false;
    // On every early return below, made is dropped along with its half-built device, so
    // Engine().offscreen is set only on success.
    auto made = Owned<State>(new State());
    irr::SIrrlichtCreationParameters p;
    p.WindowSize = irr::core::dimension2d<irr::u32>(width, height);
    p.Bits = 32;
    p.ZBufferBits = 24;
    p.Doublebuffer = false;
    p.IgnoreInput = true;
    p.LoggingLevel = irr::ELL_NONE;
    made->device = MakeSoftwareDevice(p, made->sink);
    // Fails unless the device was made with the Burning's Video software driver.
    if (!made->device || !made->device->getVideoDriver() ||
        made->device->getVideoDriver()->getDriverType() != irr::video::EDT_BURNINGSVIDEO)
        return false;
    made->width = width;
    made->height = height;
    Engine().offscreen = std::move(made);
    return true;
}

irr::IrrlichtDevice* Device() {
    State* s = Current();
    return s ? s->device.Get() : nullptr;
}

bool ReadFrame(std::uint32_t* pixels, int width, int height) {
    State* s = Current();
    // The caller's buffer must match the opened size exactly: width times height 32-bit pixels,
    // row by row.
    if (!s || !pixels || width != s->width || height != s->height)
        return false;
    const auto shot =
        IrrRef<irr::video::IImage>::Adopt(s->device->getVideoDriver()->createScreenShot());
    if (!shot)
        return false;
    const auto size = shot->getDimension();
    // Pixel (x, y) goes to index y * width + x; for a 4 by 3 frame, (1, 2) lands at 9. Each value
    // is the SColor's packed ARGB.
    if (size.Width < static_cast<irr::u32>(width) || size.Height < static_cast<irr::u32>(height))
        return false;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<std::size_t>(y) * width + x] =
                shot->getPixel(static_cast<irr::u32>(x), static_cast<irr::u32>(y)).color;
    return true;
}

void Close() {
    // Releases the state, device before sink; Device() then gives nullptr and Open may be called
    // again.
    Engine().offscreen.reset();
}

} // namespace nq::offscreen
