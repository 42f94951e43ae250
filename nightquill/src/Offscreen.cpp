// The offscreen display: Irrlicht's console device, which needs no window
// system, with Burning's Video drawing into its back buffer. The device would
// print every frame to the terminal as text; it is given /dev/null to print
// to instead. It also puts signal handlers of its own in place (so that an
// interrupt only asks it to close): the process's own are put back at once,
// so that an interrupted render still ends.
#include "Offscreen.h"

#include <signal.h>

#include <cstdio>
#include <memory>

#include "Context.h"
#include "Engine.h"

namespace nq::offscreen {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The device goes before the file it prints to.
struct State {
    std::unique_ptr<std::FILE, FileCloser> sink;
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

// The dispositions of the signals the console device takes over.
class SignalsKept {
  public:
    SignalsKept() {
        for (int i = 0; i < kCount; ++i)
            sigaction(kSignals[i], nullptr, &kept_[i]);
    }
    ~SignalsKept() {
        for (int i = 0; i < kCount; ++i)
            sigaction(kSignals[i], &kept_[i], nullptr);
    }
    SignalsKept(const SignalsKept&) = delete;
    SignalsKept& operator=(const SignalsKept&) = delete;

  private:
    static constexpr int kCount = 3;
    static constexpr int kSignals[kCount] = {SIGINT, SIGTERM, SIGABRT};
    struct sigaction kept_[kCount] = {};
};

} // namespace

bool Open(int width, int height) {
    if (Current() || width < 1 || height < 1)
        return false;
    auto made = Owned<State>(new State());
    made->sink.reset(std::fopen("/dev/null", "we"));
    if (!made->sink)
        return false;
    irr::SIrrlichtCreationParameters p;
    p.DeviceType = irr::EIDT_CONSOLE;
    p.DriverType = irr::video::EDT_BURNINGSVIDEO;
    p.WindowSize = irr::core::dimension2d<irr::u32>(width, height);
    p.WindowId = made->sink.get(); // the console device prints its frames there
    p.Bits = 32;
    p.ZBufferBits = 24;
    p.Doublebuffer = false;
    p.IgnoreInput = true;
    p.LoggingLevel = irr::ELL_NONE;
    {
        const SignalsKept signals;
        made->device = IrrRef<irr::IrrlichtDevice>::Adopt(irr::createDeviceEx(p));
    }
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
    if (!s || !pixels || width != s->width || height != s->height)
        return false;
    const auto shot =
        IrrRef<irr::video::IImage>::Adopt(s->device->getVideoDriver()->createScreenShot());
    if (!shot)
        return false;
    const auto size = shot->getDimension();
    if (size.Width < static_cast<irr::u32>(width) || size.Height < static_cast<irr::u32>(height))
        return false;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<std::size_t>(y) * width + x] =
                shot->getPixel(static_cast<irr::u32>(x), static_cast<irr::u32>(y)).color;
    return true;
}

void Close() {
    Engine().offscreen.reset();
}

} // namespace nq::offscreen
