// The display inside a host X11 window. The engine makes a child window of
// its own in the host window (so it controls the child's visual and size, and
// the host keeps receiving the mouse and keys: the child selects structure
// events only) and gives it to Irrlicht as an external window.
//
// OpenGL: Irrlicht attaches a GLX window to the child with the first frame
// buffer configuration that matches its creation parameters, so the child is
// made with that configuration's visual.
//
// Software: Irrlicht's X11 device presents software frames through an XImage
// that keeps the window's size at creation, so it would not follow a window
// that grows, and it opens an X connection of its own that nothing can close.
// The software renderer runs on Irrlicht's windowless (console) device
// instead, and the engine presents each finished frame in the child itself.
// The frame is drawn into a render target texture of the display's size,
// whose pixels the renderer keeps in memory and hands over without a copy
// when locked; from there it is copied once into a shared memory (MIT-SHM)
// image where the X server offers it, else sent with a plain XPutImage (as
// is the first frame at a new size). That one copy converts the pixels where
// the child's visual is not 32-bit ARGB.
//
// No request waits for the server on the way through a frame, but for the
// software renderer's one round trip after it is sent (PresentSoftware): the
// child's and the host's state (size, exposure, destruction) is followed from
// the events they send, read without a round trip once per frame (Poll). The
// child follows the host's size by itself, so the picture is right even when
// the host's owner missed a resize (a modal dialog dropping its events).
#include "Display.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include <GL/glx.h>

#include "Context.h"
#include "GlVisual.h"
#include "SoftwareDevice.h"
#include "XResources.h"

namespace nq::display {
namespace {

// A software frame's image, in a shared memory segment while the server
// takes one, else with pixel data of its own.
struct Frame {
    x11::SharedSegment shm; // declared first: goes after the image
    x11::Image image;

    Frame() = default;
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    ~Frame() { Reset(); }
    void Reset() {
        if (image && shm.Address())
            image->data = nullptr; // the segment is not XDestroyImage's to free
        image.reset();
        shm.Reset();
    }
    bool Shared() const { return image && shm.AttachedByServer(); }
};

} // namespace

// The open display. The members go in the reverse of their order here: the
// render target first, then the device (it draws into the windows over
// Irrlicht's connection), that connection, the frame, the graphics context,
// the windows and the colour map, and the engine's own connection last.
struct State {
    x11::Connection x; // the engine's own connection
    Window host = 0;   // the window the display was opened in (the host's)
    x11::ColormapRef colormap;
    x11::WindowRef child;     // the window the user sees
    x11::GcRef gc;            // software: copies frames to the child
    Frame frame;              // software: the frame copied to the child
    bool shmUsable = false;   // software: the server takes shared memory from us
    Visual* visual = nullptr; // the child's visual
    int depth = 0;
    unsigned long background = 0; // the child's background pixel
    bool backgroundSet = false;
    x11::Connection glDisplay; // OpenGL: Irrlicht's connection, which Irrlicht leaves open
    TextSink textSink;         // software: the windowless device's terminal output
    IrrRef<irr::IrrlichtDevice> device;
    IrrRef<irr::video::ITexture> target; // software: what frames are drawn into
    int width = 0;
    int height = 0;
    int directWidth = 0; // software: the size last sent without a frame image
    int directHeight = 0;
    bool surfaceSized = false; // software: the target is width x height
    bool lost = false;         // the child window has been destroyed (with its host)
};

void Destroy(State* state) {
    delete state;
}

namespace {

// The open display; nullptr while none is open (or being opened).
State* Current() {
    return Engine().display.get();
}

// Counts openings, exposures and size changes; never reset, so that no
// display opened later (with objects at the same addresses) looks unchanged.
unsigned long changes = 0;

// Set by the X error handler; compared around requests that may fail.
unsigned long xErrors = 0;

// The X error handler is process-wide. The engine's is put in front of the
// one before it while the engine has a display, and handles only the errors
// the engine causes; the rest go on to the one before.
XErrorHandler previousHandler = nullptr;
bool handlerInstalled = false;
// The display being opened: every error until Open returns is the engine's,
// including those on the connection Irrlicht makes meanwhile.
State* opening = nullptr;
// Set while a display is taken down: every error meanwhile is the engine's
// (a window already gone with its host, say).
bool closing = false;

bool IsOurs(const State* s, Display* display) {
    if (!s)
        return false;
    return display == s->x.get() || display == s->glDisplay.get();
}

// A bad window must never end the process (Xlib's default handler exits)
// when it is the engine's: ours or Irrlicht's connection, our windows.
int CountXError(Display* display, XErrorEvent* error) {
    if (closing) {
        ++xErrors;
        return 0;
    }
    State* s = opening;
    if (!s) {
        EngineContext* context = EngineIfStarted();
        s = context ? context->display.get() : nullptr;
        if (!IsOurs(s, display))
            return previousHandler ? previousHandler(display, error) : 0;
    }
    ++xErrors;
    if (s->child && error->resourceid == s->child.Get())
        s->lost = true;
    return 0;
}

void InstallXErrorHandler() {
    if (!handlerInstalled) {
        previousHandler = XSetErrorHandler(CountXError);
        handlerInstalled = true;
    }
}

// True when the requests sent since `before` was read caused no X error.
bool NoErrorsSince(Display* x, unsigned long before) {
    XSync(x, False);
    return xErrors == before;
}

irr::SIrrlichtCreationParameters CreationParameters(irr::video::E_DRIVER_TYPE driver, Window window,
                                                    int width, int height) {
    irr::SIrrlichtCreationParameters p;
    p.DeviceType = irr::EIDT_X11;
    p.DriverType = driver;
    p.WindowId = reinterpret_cast<void*>(window);
    p.WindowSize = irr::core::dimension2d<irr::u32>(width, height);
    p.Bits = 32;
    p.ZBufferBits = 24;
    p.Stencilbuffer = false;
    p.Doublebuffer = true;
    p.AntiAlias = 0;
    p.WithAlphaChannel = false;
    p.Stereobuffer = false;
    p.Vsync = false;
    p.IgnoreInput = true; // the host window takes the input
    p.LoggingLevel = irr::ELL_NONE;
    return p;
}

// Irrlicht's attributes for its first round of glXChooseFBConfig.
std::vector<int> GlAttributes(const irr::SIrrlichtCreationParameters& p) {
    return GlConfigAttributes(p.WithAlphaChannel, p.ZBufferBits, p.Doublebuffer, p.Stencilbuffer,
                              p.Stereobuffer);
}

// The visual of the frame buffer configuration Irrlicht will choose for
// these parameters (its first round of glXChooseFBConfig), asked of GLX;
// empty when there is none, or no GLX 1.3.
x11::XMemory<XVisualInfo> ChooseGlVisual(Display* x, const irr::SIrrlichtCreationParameters& p) {
    int errorBase = 0, eventBase = 0, major = 0, minor = 0;
    if (!glXQueryExtension(x, &errorBase, &eventBase) || !glXQueryVersion(x, &major, &minor) ||
        major != 1 || minor < 3)
        return nullptr;
    const std::vector<int> attributes = GlAttributes(p);
    int count = 0;
    const x11::XMemory<GLXFBConfig> configs(
        glXChooseFBConfig(x, DefaultScreen(x), attributes.data(), &count));
    if (!configs || count <= 0)
        return nullptr;
    return x11::XMemory<XVisualInfo>(glXGetVisualFromFBConfig(x, configs.get()[0]));
}

// The same visual worked out from the server's list of configurations,
// without setting GLX up on the engine's connection (see GlVisual.h); empty
// when it cannot be.
x11::XMemory<XVisualInfo> ServerChosenGlVisual(Display* x,
                                               const irr::SIrrlichtCreationParameters& p) {
    const std::vector<int> attributes = GlAttributes(p);
    XVisualInfo wanted{};
    wanted.visualid = ServerGlVisual(x, DefaultScreen(x), attributes.data());
    wanted.screen = DefaultScreen(x);
    int count = 0;
    return x11::XMemory<XVisualInfo>(
        wanted.visualid == 0 ? nullptr
                             : XGetVisualInfo(x, VisualIDMask | VisualScreenMask, &wanted, &count));
}

// Takes down the child window and what hangs on it, keeping the connection
// (for another renderer to try).
void DestroyChild(State& s) {
    s.frame.Reset();
    s.gc.Reset();
    s.child.Reset();
    s.colormap.Reset();
}

// Makes the child window with the visual; false, with nothing left made, on
// an X error.
bool CreateChild(State& s, Visual* visual, int depth) {
    Display* x = s.x.get();
    const unsigned long before = xErrors;
    const Window root = RootWindow(x, DefaultScreen(x));
    s.colormap = x11::ColormapRef(x, XCreateColormap(x, root, visual, AllocNone));
    XSetWindowAttributes a{};
    a.colormap = s.colormap.Get();
    a.border_pixel = 0;
    a.background_pixmap = None; // no clearing by the server before a frame
    s.child =
        x11::WindowRef(x, XCreateWindow(x, s.host, 0, 0, s.width, s.height, 0, depth, InputOutput,
                                        visual, CWColormap | CWBorderPixel | CWBackPixmap, &a));
    s.visual = visual;
    s.depth = depth;
    // Structure and exposure events only: the host keeps receiving the
    // pointer and keys. The host's structure events tell its new sizes.
    XSelectInput(x, s.child.Get(), StructureNotifyMask | ExposureMask);
    XSelectInput(x, s.host, StructureNotifyMask);
    if (NoErrorsSince(x, before) && s.child)
        return true;
    DestroyChild(s);
    return false;
}

// Takes a display down, its device first (see State).
void TakeDown(Owned<State> display) {
    closing = true;
    display.reset();
    closing = false;
}

// Drops the device, then what Irrlicht left open for it.
void DropDevice(State& s) {
    s.target.Reset();
    s.device.Reset();
    s.glDisplay.reset();
    s.textSink.reset();
}

bool OpenGlDevice(State& s, const irr::SIrrlichtCreationParameters& params,
                  const XVisualInfo& info) {
    if (!CreateChild(s, info.visual, info.depth))
        return false;
    auto p = params;
    p.WindowId = reinterpret_cast<void*>(s.child.Get());
    const unsigned long before = xErrors;
    // Irrlicht opens a connection of its own for the device and leaves it
    // open when the window is not its own: the engine closes it (glDisplay).
    s.device = IrrRef<irr::IrrlichtDevice>::Adopt(irr::createDeviceEx(p));
    auto* driver = s.device ? s.device->getVideoDriver() : nullptr;
    if (driver && driver->getDriverType() == irr::video::EDT_OPENGL)
        s.glDisplay.reset(
            static_cast<Display*>(driver->getExposedVideoData().OpenGLLinux.X11Display));
    if (!driver || !s.glDisplay || !NoErrorsSince(s.glDisplay.get(), before)) {
        DropDevice(s);
        DestroyChild(s);
        return false;
    }
    return true;
}

// Irrlicht's OpenGL device in a child window of the visual it will choose:
// worked out from the server's list, else (or when the device will not take
// the window) asked of GLX.
bool OpenGl(State& s) {
    const auto params = CreationParameters(irr::video::EDT_OPENGL, 0, s.width, s.height);
    if (const auto worked = ServerChosenGlVisual(s.x.get(), params);
        worked && OpenGlDevice(s, params, *worked))
        return true;
    const auto asked = ChooseGlVisual(s.x.get(), params);
    return asked && OpenGlDevice(s, params, *asked);
}

// The software renderer on Irrlicht's windowless device, which draws into
// memory only: the engine presents its frames (PresentSoftware) and never asks
// the device to present them. It is made at 1 x 1 and its own back buffer
// stays that small, as does the text picture it keeps for a terminal, a
// character a pixel: frames are drawn into a render target of the display's
// size, made when the first frame begins (Poll).
IrrRef<irr::IrrlichtDevice> SoftwareDevice(State& s) {
    return MakeSoftwareDevice(CreationParameters(irr::video::EDT_BURNINGSVIDEO, 0, 1, 1),
                              s.textSink);
}

bool OpenSoftware(State& s) {
    Display* x = s.x.get();
    const int screen = DefaultScreen(x);
    if (!CreateChild(s, DefaultVisual(x, screen), DefaultDepth(x, screen)))
        return false;
    const unsigned long before = xErrors;
    s.gc = x11::GcRef(x, XCreateGC(x, s.child.Get(), 0, nullptr));
    if (!NoErrorsSince(x, before)) {
        DestroyChild(s);
        return false;
    }
    s.device = SoftwareDevice(s);
    if (!s.device || !s.device->getVideoDriver()) {
        DropDevice(s);
        DestroyChild(s);
        return false;
    }
    // Shared memory only where the server offers it and can reach our
    // segments (not across a network); the first frame's attach tells.
    int major = 0, minor = 0;
    Bool pixmaps = False;
    s.shmUsable = XShmQueryVersion(x, &major, &minor, &pixmaps);
    return true;
}

// Makes the frame image in a shared memory segment, sized like the child;
// false when the segment cannot be made or the server cannot attach it.
bool MakeSharedFrame(State& s) {
    Display* x = s.x.get();
    Frame& f = s.frame;
    f.image.reset(
        XShmCreateImage(x, s.visual, s.depth, ZPixmap, nullptr, f.shm.Info(), s.width, s.height));
    if (!f.image)
        return false;
    const unsigned long before = xErrors;
    if (!f.shm.Create(static_cast<std::size_t>(f.image->bytes_per_line) * f.image->height) ||
        !f.shm.Attach(x, [&] { return NoErrorsSince(x, before); })) { // a server elsewhere
        f.Reset();
        return false;
    }
    f.image->data = f.shm.Address();
    return true;
}

bool MakePlainFrame(State& s) {
    Frame& f = s.frame;
    f.image.reset(
        XCreateImage(s.x.get(), s.visual, s.depth, ZPixmap, 0, nullptr, s.width, s.height, 32, 0));
    if (!f.image)
        return false;
    // calloc, since XDestroyImage frees the data with free().
    f.image->data = static_cast<char*>(std::calloc(f.image->bytes_per_line, f.image->height));
    if (!f.image->data) {
        f.Reset();
        return false;
    }
    return true;
}

// The image a software frame is copied into, sized like the child: in shared
// memory while the server takes it, else a plain one. nullptr when neither
// can be made.
XImage* FrameImage(State& s) {
    XImage* image = s.frame.image.get();
    if (image && image->width == s.width && image->height == s.height)
        return image;
    s.frame.Reset();
    if (s.shmUsable)
        s.shmUsable = MakeSharedFrame(s);
    if (!s.frame.image)
        MakePlainFrame(s);
    return s.frame.image.get();
}

// One 8-bit colour component placed in the bits of an X visual's mask.
unsigned long PlaceComponent(unsigned value, unsigned long mask) {
    if (!mask)
        return 0;
    int shift = 0;
    while (!(mask >> shift & 1))
        ++shift;
    const unsigned long top = mask >> shift;
    return ((value * top + 127) / 255) << shift;
}

// A frame's pixels where the renderer left them.
struct Pixels {
    const char* data = nullptr;
    int pitch = 0; // bytes from one row to the next
    int width = 0;
    int height = 0;
    irr::video::ECOLOR_FORMAT format = irr::video::ECF_UNKNOWN;

    irr::video::SColor At(int x, int y) const {
        const int bytes =
            static_cast<int>(irr::video::IImage::getBitsPerPixelFromFormat(format) / 8);
        irr::video::SColor c;
        c.setData(data + static_cast<std::ptrdiff_t>(y) * pitch + x * bytes, format);
        return c;
    }
};

// True when the frame's pixels are laid out as the child's visual wants
// them: 32-bit ARGB words in the host's byte order.
bool SameLayout(const Pixels& from, const XImage* to) {
    const unsigned probe = 1;
    const int hostOrder = *reinterpret_cast<const unsigned char*>(&probe) ? LSBFirst : MSBFirst;
    return from.format == irr::video::ECF_A8R8G8B8 && to->bits_per_pixel == 32 &&
           to->byte_order == hostOrder && to->red_mask == 0xff0000 && to->green_mask == 0xff00 &&
           to->blue_mask == 0xff;
}

// The one copy of a frame on its way to the X server: row by row where the
// layouts agree, else pixel by pixel into the visual's layout.
void CopyPixels(const Pixels& from, XImage* to) {
    const int width = std::min(from.width, to->width);
    const int height = std::min(from.height, to->height);
    if (SameLayout(from, to)) {
        for (int y = 0; y < height; ++y)
            std::memcpy(to->data + static_cast<std::ptrdiff_t>(y) * to->bytes_per_line,
                        from.data + static_cast<std::ptrdiff_t>(y) * from.pitch,
                        static_cast<std::size_t>(width) * 4);
        return;
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const irr::video::SColor c = from.At(x, y);
            XPutPixel(to, x, y,
                      PlaceComponent(c.getRed(), to->red_mask) |
                          PlaceComponent(c.getGreen(), to->green_mask) |
                          PlaceComponent(c.getBlue(), to->blue_mask));
        }
}

// Sends the frame to the child as it lies in the renderer's memory, without
// a frame image; false when its layout is not the child's or it is smaller
// than the child (the display was resized since the frame began).
bool PutDirectly(State& s, const Pixels& frame) {
    if (frame.width < s.width || frame.height < s.height)
        return false;
    x11::Image header(XCreateImage(s.x.get(), s.visual, s.depth, ZPixmap, 0, nullptr, frame.width,
                                   frame.height, 32, frame.pitch));
    if (!header || !SameLayout(frame, header.get()))
        return false;
    header->data = const_cast<char*>(frame.data);
    XPutImage(s.x.get(), s.child.Get(), s.gc.Get(), header.get(), 0, 0, 0, 0, s.width, s.height);
    header->data = nullptr; // the renderer's, not XDestroyImage's to free
    return true;
}

// A frame at a size not drawn before (the first one, or one of a resize in
// progress) goes straight from the renderer's memory: a frame image, in
// shared memory above all, costs more to make and fill the first time than
// the copy through the connection it saves, so it is made once a size is
// drawn again. Shared memory may be written again only once the server has
// finished reading it; waiting here (one round trip, which also returns on
// an error such as a window gone meanwhile) means a frame is on the screen
// when nqSceneEnd returns, and that the renderer may draw into its memory
// again.
void Present(State& s, const Pixels& frame) {
    Display* x = s.x.get();
    const XImage* made = s.frame.image.get();
    const bool frameFits = made && made->width == s.width && made->height == s.height;
    const bool newSize = s.width != s.directWidth || s.height != s.directHeight;
    if (!frameFits && newSize && PutDirectly(s, frame)) {
        s.directWidth = s.width;
        s.directHeight = s.height;
        XSync(x, False);
        return;
    }
    XImage* image = FrameImage(s);
    if (!image)
        return;
    CopyPixels(frame, image);
    if (s.frame.Shared())
        XShmPutImage(x, s.child.Get(), s.gc.Get(), image, 0, 0, 0, 0, image->width, image->height,
                     False);
    else
        XPutImage(x, s.child.Get(), s.gc.Get(), image, 0, 0, 0, 0, image->width, image->height);
    XSync(x, False);
}

// Presents the frame drawn into the render target. Burning's Video keeps a
// target's pixels in memory and locking it gives them as they are, so this
// is the frame itself, not a copy of it.
void PresentSoftware(State& s) {
    irr::video::ITexture* target = s.target.Get();
    if (!target)
        return;
    Pixels frame;
    frame.data = static_cast<const char*>(target->lock(irr::video::ETLM_READ_ONLY));
    frame.pitch = static_cast<int>(target->getPitch());
    frame.width = static_cast<int>(target->getSize().Width);
    frame.height = static_cast<int>(target->getSize().Height);
    frame.format = target->getColorFormat();
    if (frame.data)
        Present(s, frame);
    target->unlock();
}

// Some GL implementations (Mesa's software rasterisers, as under Xvfb) look
// at the window's size again only after a buffer swap, so the first frame
// after a resize would be drawn at the old size. Swapping once here, which
// shows the last frame again, makes them take the new size now.
void RefreshGlDrawableSize() {
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (!display || !drawable)
        return;
    glXSwapBuffers(display, drawable);
    XSync(display, False);
}

// The open display that may be drawn into: not while none is open, nor once
// its window has been destroyed.
State* Drawable() {
    State* s = Current();
    return s && s->device && !s->lost ? s : nullptr;
}

} // namespace

irr::IrrlichtDevice* Open(int width, int height, Renderer renderer, unsigned long hostWindow) {
    if (Current() || hostWindow == 0)
        return nullptr;
    InstallXErrorHandler();
    ++changes;
    Owned<State> made(new State());
    State& s = *made;
    s.x.reset(XOpenDisplay(nullptr));
    if (!s.x)
        return nullptr;
    opening = &s;
    s.host = hostWindow;
    XWindowAttributes attributes{};
    const unsigned long before = xErrors;
    const bool hostExists =
        XGetWindowAttributes(s.x.get(), s.host, &attributes) && NoErrorsSince(s.x.get(), before);
    s.width = std::max(1, width > 0 ? width : attributes.width);
    s.height = std::max(1, height > 0 ? height : attributes.height);
    const bool open =
        hostExists && ((renderer != Renderer::Software && OpenGl(s)) || OpenSoftware(s));
    if (open) {
        XMapWindow(s.x.get(), s.child.Get());
        XSync(s.x.get(), False);
    }
    opening = nullptr;
    if (!open) {
        TakeDown(std::move(made));
        return nullptr;
    }
    Engine().display = std::move(made);
    return s.device.Get();
}

irr::IrrlichtDevice* Device() {
    State* s = Current();
    return s ? s->device.Get() : nullptr;
}

bool CanDraw() {
    return Drawable() != nullptr;
}

namespace {

void SizeSurface(State& s) {
    auto* driver = s.device->getVideoDriver();
    driver->OnResize(irr::core::dimension2d<irr::u32>(s.width, s.height));
    driver->setViewPort(irr::core::rect<irr::s32>(0, 0, s.width, s.height));
}

// Software: makes the render target the frames are drawn into, of exactly the
// display's size, and sets it; the driver gives its depth buffer and the
// viewport the target's size. The one it replaces goes. Without a target
// (the renderer always makes one) no frame is shown.
void MakeTarget(State& s) {
    auto* driver = s.device->getVideoDriver();
    auto* made = driver->addRenderTargetTexture(irr::core::dimension2d<irr::u32>(s.width, s.height),
                                                "display frame");
    if (!made) {
        driver->setRenderTarget(nullptr, false, false);
        s.target.Reset();
        return;
    }
    // Out of the texture cache, which holds what scenes use: no texture
    // loaded by name can be taken for it, and clearing the cache leaves it.
    auto kept = IrrRef<irr::video::ITexture>::Share(made);
    driver->removeTexture(made);
    driver->setRenderTarget(made, false, false);
    s.target = std::move(kept);
}

// The new size for the child and the drawing surface; the caller has checked
// that the display can draw. The software renderer's target takes it when
// the next frame begins (see Poll): the host opens the display at a size of
// its own choosing and gives the panel's a moment later, and every page of
// buffers never drawn into would still be touched once to clear them.
void TakeSize(State& s, int width, int height) {
    if (width == s.width && height == s.height)
        return;
    s.width = width;
    s.height = height;
    ++changes;
    XResizeWindow(s.x.get(), s.child.Get(), width, height);
    if (!s.glDisplay) {
        s.surfaceSized = false;
        return;
    }
    XSync(s.x.get(), False); // the GL implementation asks the server for the size
    RefreshGlDrawableSize();
    SizeSurface(s);
}

} // namespace

void Poll() {
    State* s = Current();
    if (!s || !s->device)
        return;
    // What is queued, then what the server has sent since: reading stops
    // when nothing more has arrived, without waiting for anything.
    Display* x = s->x.get();
    const Window child = s->child.Get();
    int hostWidth = 0, hostHeight = 0;
    while (!s->lost && XEventsQueued(x, QueuedAfterFlush) > 0) {
        XEvent event;
        XNextEvent(x, &event);
        switch (event.type) {
        case DestroyNotify:
            if (event.xdestroywindow.window == child || event.xdestroywindow.window == s->host)
                s->lost = true;
            break;
        case Expose:
            if (event.xexpose.window == child)
                ++changes;
            break;
        case ConfigureNotify:
            if (event.xconfigure.window == s->host) {
                hostWidth = event.xconfigure.width;
                hostHeight = event.xconfigure.height;
            }
            break;
        default:
            break;
        }
    }
    // Only the host's last size counts.
    if (!s->lost && hostWidth > 0 && hostHeight > 0)
        TakeSize(*s, hostWidth, hostHeight);
    if (!s->lost && !s->glDisplay && !s->surfaceSized) {
        MakeTarget(*s);
        s->surfaceSized = true;
    }
}

unsigned long Changes() {
    return changes;
}

void SetBackground(unsigned red, unsigned green, unsigned blue) {
    State* s = Drawable();
    if (!s || !s->visual)
        return;
    const unsigned long pixel = PlaceComponent(red, s->visual->red_mask) |
                                PlaceComponent(green, s->visual->green_mask) |
                                PlaceComponent(blue, s->visual->blue_mask);
    if (s->backgroundSet && pixel == s->background)
        return;
    // What the server shows of the child before a frame reaches an exposed
    // or newly grown part: the preview's background, never what was there.
    s->background = pixel;
    s->backgroundSet = true;
    XSetWindowBackground(s->x.get(), s->child.Get(), pixel);
}

bool Resize(int width, int height) {
    State* s = Drawable();
    if (!s || width < 1 || height < 1)
        return false;
    TakeSize(*s, width, height);
    return true;
}

bool BeginFrame(irr::video::IVideoDriver* driver, bool clearColour, bool clearDepth,
                irr::video::SColor colour) {
    State* s = Current();
    if (!s || !s->target || driver != s->device->getVideoDriver())
        return driver->beginScene(clearColour, clearDepth, colour);
    // Burning's Video clears its back buffer when a scene begins, never the
    // render target: setting the target again clears that.
    driver->beginScene(false, clearDepth, colour);
    return driver->setRenderTarget(s->target.Get(), clearColour, false, colour);
}

bool EndFrame(irr::video::IVideoDriver* driver) {
    State* s = Current();
    if (!s || s->glDisplay)
        return driver->endScene();
    if (Drawable())
        PresentSoftware(*s);
    return true;
}

bool PointerPosition(int& x, int& y) {
    State* s = Drawable();
    if (!s)
        return false;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int buttons = 0;
    if (!XQueryPointer(s->x.get(), s->child.Get(), &root, &child, &rootX, &rootY, &windowX,
                       &windowY, &buttons))
        return false;
    x = windowX;
    y = windowY;
    return true;
}

// No waiting: a later query on the same connection sees the pointer moved.
bool MovePointer(int x, int y) {
    State* s = Drawable();
    if (!s)
        return false;
    XWarpPointer(s->x.get(), None, s->child.Get(), 0, 0, 0, 0, x, y);
    XFlush(s->x.get());
    return true;
}

void Close() {
    TakeDown(std::move(Engine().display));
}

void RestoreErrorHandler() {
    if (!handlerInstalled)
        return;
    handlerInstalled = false;
    // Only while it is still ours: a handler put in front of ours since stays.
    const XErrorHandler current = XSetErrorHandler(previousHandler);
    if (current != CountXError)
        XSetErrorHandler(current);
    previousHandler = nullptr;
}

} // namespace nq::display
