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
// that grows. Irrlicht gets a 1 x 1 window that is never mapped instead, and
// the engine copies each finished frame into the child itself, through shared
// memory (MIT-SHM) where the X server offers it, else with a plain XPutImage.
//
// No request waits for the server on the way through a frame: the child's
// and the host's state (size, exposure, destruction) is followed from the
// events they send, read without a round trip once per frame (Poll). The
// child follows the host's size by itself, so the picture is right even when
// the host's owner missed a resize (a modal dialog dropping its events).
#include "Display.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace nq::display {
namespace {

struct State {
    Display* x = nullptr; // the engine's own connection
    Window host = 0;      // the window the display was opened in
    Window child = 0;     // the window the user sees
    Colormap colormap = 0;
    Visual* visual = nullptr; // the child's visual
    int depth = 0;
    GC gc = nullptr;
    Window offscreen = 0;         // software: Irrlicht's own window, never mapped
    XImage* frame = nullptr;      // software: the frame copied to the child
    XShmSegmentInfo shm{};        // software: the frame's shared memory, shmid -1 for none
    bool shmUsable = false;       // software: the server takes shared memory from us
    unsigned long background = 0; // the child's background pixel
    bool backgroundSet = false;
    Display* glDisplay = nullptr; // OpenGL: Irrlicht's connection
    irr::IrrlichtDevice* device = nullptr;
    int width = 0;
    int height = 0;
    bool lost = false; // the child window has been destroyed (with its host)
};

State s;

// Counts openings, exposures and size changes; never reset, so that no
// display opened later (with objects at the same addresses) looks unchanged.
unsigned long changes = 0;

// Set by the X error handler; compared around requests that may fail.
unsigned long xErrors = 0;

// A bad window must never end the process (Xlib's default handler exits),
// whichever connection the error comes from: ours or Irrlicht's.
int CountXError(Display*, XErrorEvent* error) {
    ++xErrors;
    if (s.child && error->resourceid == s.child)
        s.lost = true;
    return 0;
}

void InstallXErrorHandler() {
    static bool installed = false;
    if (!installed) {
        XSetErrorHandler(CountXError);
        installed = true;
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

// The visual of the frame buffer configuration Irrlicht will choose for
// these parameters (its first round of glXChooseFBConfig); nullptr when
// there is none, or no GLX 1.3.
XVisualInfo* ChooseGlVisual(const irr::SIrrlichtCreationParameters& p) {
    int errorBase = 0, eventBase = 0, major = 0, minor = 0;
    if (!glXQueryExtension(s.x, &errorBase, &eventBase) || !glXQueryVersion(s.x, &major, &minor) ||
        major != 1 || minor < 3)
        return nullptr;
    // clang-format off
    const int attributes[] = {
        GLX_RENDER_TYPE, GLX_RGBA_BIT,
        GLX_RED_SIZE, 4,
        GLX_GREEN_SIZE, 4,
        GLX_BLUE_SIZE, 4,
        GLX_ALPHA_SIZE, p.WithAlphaChannel ? 1 : 0,
        GLX_DEPTH_SIZE, p.ZBufferBits,
        GLX_DOUBLEBUFFER, p.Doublebuffer ? True : False,
        GLX_STENCIL_SIZE, p.Stencilbuffer ? 1 : 0,
        GLX_SAMPLE_BUFFERS, 0,
        GLX_SAMPLES, 0,
        GLX_STEREO, p.Stereobuffer ? True : False,
        None};
    // clang-format on
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(s.x, DefaultScreen(s.x), attributes, &count);
    if (!configs)
        return nullptr;
    XVisualInfo* visual = count > 0 ? glXGetVisualFromFBConfig(s.x, configs[0]) : nullptr;
    XFree(configs);
    return visual;
}

// Makes the child window with the visual; false on an X error.
bool CreateChild(Window host, Visual* visual, int depth) {
    const unsigned long before = xErrors;
    const Window root = RootWindow(s.x, DefaultScreen(s.x));
    s.colormap = XCreateColormap(s.x, root, visual, AllocNone);
    XSetWindowAttributes a{};
    a.colormap = s.colormap;
    a.border_pixel = 0;
    a.background_pixmap = None; // no clearing by the server before a frame
    s.child = XCreateWindow(s.x, host, 0, 0, s.width, s.height, 0, depth, InputOutput, visual,
                            CWColormap | CWBorderPixel | CWBackPixmap, &a);
    s.visual = visual;
    s.depth = depth;
    // Structure and exposure events only: the host keeps receiving the
    // pointer and keys. The host's structure events tell its new sizes.
    XSelectInput(s.x, s.child, StructureNotifyMask | ExposureMask);
    XSelectInput(s.x, host, StructureNotifyMask);
    return NoErrorsSince(s.x, before) && s.child;
}

void DropSharedFrame() {
    if (s.shm.shmid < 0)
        return;
    XShmDetach(s.x, &s.shm);
    XSync(s.x, False); // the server has let go before the segment goes
    shmdt(s.shm.shmaddr);
    s.shm = XShmSegmentInfo{};
    s.shm.shmid = -1;
}

void DestroyFrame() {
    if (!s.frame)
        return;
    if (s.shm.shmid >= 0) {
        s.frame->data = nullptr; // the segment is not XDestroyImage's to free
        XDestroyImage(s.frame);
        DropSharedFrame();
    } else {
        XDestroyImage(s.frame); // frees the pixel data too
    }
    s.frame = nullptr;
}

void DestroyChild() {
    DestroyFrame();
    if (s.gc)
        XFreeGC(s.x, std::exchange(s.gc, nullptr));
    if (s.host)
        XSelectInput(s.x, s.host, NoEventMask);
    if (s.child)
        XDestroyWindow(s.x, std::exchange(s.child, 0)); // and the offscreen one
    s.offscreen = 0;
    if (s.colormap)
        XFreeColormap(s.x, std::exchange(s.colormap, 0));
    XSync(s.x, False);
}

void DropDevice() {
    if (s.device)
        std::exchange(s.device, nullptr)->drop();
    // Irrlicht leaves the connection of an external window open.
    if (s.glDisplay)
        XCloseDisplay(std::exchange(s.glDisplay, nullptr));
}

bool OpenGl(Window host) {
    const auto params = CreationParameters(irr::video::EDT_OPENGL, 0, s.width, s.height);
    XVisualInfo* info = ChooseGlVisual(params);
    if (!info)
        return false;
    const bool made = CreateChild(host, info->visual, info->depth);
    XFree(info);
    if (!made) {
        DestroyChild();
        return false;
    }
    auto p = params;
    p.WindowId = reinterpret_cast<void*>(s.child);
    const unsigned long before = xErrors;
    s.device = irr::createDeviceEx(p);
    auto* driver = s.device ? s.device->getVideoDriver() : nullptr;
    if (driver && driver->getDriverType() == irr::video::EDT_OPENGL)
        s.glDisplay = static_cast<Display*>(driver->getExposedVideoData().OpenGLLinux.X11Display);
    if (!driver || !s.glDisplay || !NoErrorsSince(s.glDisplay, before)) {
        DropDevice();
        DestroyChild();
        return false;
    }
    return true;
}

bool OpenSoftware(Window host) {
    const int screen = DefaultScreen(s.x);
    if (!CreateChild(host, DefaultVisual(s.x, screen), DefaultDepth(s.x, screen))) {
        DestroyChild();
        return false;
    }
    const unsigned long before = xErrors;
    s.offscreen = XCreateSimpleWindow(s.x, s.child, 0, 0, 1, 1, 0, 0, 0);
    s.gc = XCreateGC(s.x, s.child, 0, nullptr);
    if (!NoErrorsSince(s.x, before)) {
        DestroyChild();
        return false;
    }
    s.device = irr::createDeviceEx(
        CreationParameters(irr::video::EDT_BURNINGSVIDEO, s.offscreen, s.width, s.height));
    if (!s.device || !s.device->getVideoDriver()) {
        DropDevice();
        DestroyChild();
        return false;
    }
    s.device->getVideoDriver()->OnResize(irr::core::dimension2d<irr::u32>(s.width, s.height));
    // Shared memory only where the server offers it and can reach our
    // segments (not across a network); the first frame's attach tells.
    int major = 0, minor = 0;
    Bool pixmaps = False;
    s.shmUsable = XShmQueryVersion(s.x, &major, &minor, &pixmaps);
    return true;
}

// A frame image in a shared memory segment, sized like the child; nullptr
// when the segment cannot be made or the server cannot attach it.
XImage* SharedFrameImage() {
    XImage* image = XShmCreateImage(s.x, s.visual, s.depth, ZPixmap, nullptr, &s.shm, s.width,
                                    s.height);
    if (!image)
        return nullptr;
    s.shm.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * image->height,
                         IPC_CREAT | 0600);
    if (s.shm.shmid < 0) {
        XDestroyImage(image);
        return nullptr;
    }
    s.shm.shmaddr = image->data = static_cast<char*>(shmat(s.shm.shmid, nullptr, 0));
    // Marked for removal at once: it goes when the last of us and the
    // server lets go, even if this process dies.
    shmctl(s.shm.shmid, IPC_RMID, nullptr);
    if (s.shm.shmaddr == reinterpret_cast<char*>(-1)) {
        image->data = nullptr;
        XDestroyImage(image);
        s.shm = XShmSegmentInfo{};
        s.shm.shmid = -1;
        return nullptr;
    }
    s.shm.readOnly = True;
    const unsigned long before = xErrors;
    XShmAttach(s.x, &s.shm);
    if (!NoErrorsSince(s.x, before)) { // a server on another machine
        shmdt(s.shm.shmaddr);
        image->data = nullptr;
        XDestroyImage(image);
        s.shm = XShmSegmentInfo{};
        s.shm.shmid = -1;
        return nullptr;
    }
    return image;
}

XImage* PlainFrameImage() {
    XImage* image =
        XCreateImage(s.x, s.visual, s.depth, ZPixmap, 0, nullptr, s.width, s.height, 32, 0);
    if (!image)
        return nullptr;
    // calloc, since XDestroyImage frees the data with free().
    image->data = static_cast<char*>(std::calloc(image->bytes_per_line, image->height));
    if (!image->data) {
        XDestroyImage(image);
        return nullptr;
    }
    return image;
}

// The image a software frame is copied into, sized like the child: in shared
// memory while the server takes it, else a plain one.
XImage* FrameImage() {
    if (s.frame && s.frame->width == s.width && s.frame->height == s.height)
        return s.frame;
    DestroyFrame();
    XImage* image = nullptr;
    if (s.shmUsable) {
        image = SharedFrameImage();
        s.shmUsable = image != nullptr;
    }
    if (!image)
        image = PlainFrameImage();
    return s.frame = image;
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

void CopyPixels(irr::video::IImage* from, XImage* to) {
    const auto size = from->getDimension();
    const int width = std::min<int>(size.Width, to->width);
    const int height = std::min<int>(size.Height, to->height);
    const unsigned probe = 1;
    const int hostOrder = *reinterpret_cast<const unsigned char*>(&probe) ? LSBFirst : MSBFirst;
    const bool sameLayout = from->getColorFormat() == irr::video::ECF_A8R8G8B8 &&
                            to->bits_per_pixel == 32 && to->byte_order == hostOrder &&
                            to->red_mask == 0xff0000 && to->green_mask == 0xff00 &&
                            to->blue_mask == 0xff;
    if (sameLayout) {
        const auto* source = static_cast<const char*>(from->lock());
        for (int y = 0; y < height; ++y)
            std::memcpy(to->data + y * to->bytes_per_line, source + y * from->getPitch(),
                        width * 4);
        from->unlock();
        return;
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const irr::video::SColor c = from->getPixel(x, y);
            XPutPixel(to, x, y,
                      PlaceComponent(c.getRed(), to->red_mask) |
                          PlaceComponent(c.getGreen(), to->green_mask) |
                          PlaceComponent(c.getBlue(), to->blue_mask));
        }
}

// The segment may be written again only once the server has finished
// reading it; waiting here (one round trip, which also returns on an error
// such as a window gone meanwhile) means a frame is on the screen when
// nqSceneEnd returns.
void PresentSoftware() {
    irr::video::IImage* shot = s.device->getVideoDriver()->createScreenShot();
    if (!shot)
        return;
    if (XImage* image = FrameImage()) {
        CopyPixels(shot, image);
        if (s.shm.shmid >= 0) {
            XShmPutImage(s.x, s.child, s.gc, image, 0, 0, 0, 0, image->width, image->height,
                         False);
        } else {
            XPutImage(s.x, s.child, s.gc, image, 0, 0, 0, 0, image->width, image->height);
        }
        XSync(s.x, False);
    }
    shot->drop();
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

} // namespace

irr::IrrlichtDevice* Open(int width, int height, Renderer renderer, unsigned long hostWindow) {
    if (s.device || hostWindow == 0)
        return nullptr;
    InstallXErrorHandler();
    s = State{};
    s.shm.shmid = -1;
    ++changes;
    s.x = XOpenDisplay(nullptr);
    if (!s.x)
        return nullptr;
    const Window host = hostWindow;
    s.host = host;
    XWindowAttributes attributes{};
    const unsigned long before = xErrors;
    const bool hostExists =
        XGetWindowAttributes(s.x, host, &attributes) && NoErrorsSince(s.x, before);
    s.width = std::max(1, width > 0 ? width : attributes.width);
    s.height = std::max(1, height > 0 ? height : attributes.height);
    const bool open =
        hostExists && ((renderer != Renderer::Software && OpenGl(host)) || OpenSoftware(host));
    if (!open) {
        XCloseDisplay(s.x);
        s = State{};
        return nullptr;
    }
    XMapWindow(s.x, s.child);
    XSync(s.x, False);
    return s.device;
}

irr::IrrlichtDevice* Device() {
    return s.device;
}

bool CanDraw() {
    return s.device && !s.lost;
}

namespace {

// The new size for the child and the drawing surface; the caller has checked
// that the display can draw.
void TakeSize(int width, int height) {
    if (width == s.width && height == s.height)
        return;
    s.width = width;
    s.height = height;
    ++changes;
    XResizeWindow(s.x, s.child, width, height);
    if (s.glDisplay) {
        XSync(s.x, False); // the GL implementation asks the server for the size
        RefreshGlDrawableSize();
    }
    auto* driver = s.device->getVideoDriver();
    driver->OnResize(irr::core::dimension2d<irr::u32>(width, height));
    driver->setViewPort(irr::core::rect<irr::s32>(0, 0, width, height));
}

} // namespace

void Poll() {
    if (!s.device)
        return;
    // What is queued, then what the server has sent since: reading stops
    // when nothing more has arrived, without waiting for anything.
    int hostWidth = 0, hostHeight = 0;
    while (!s.lost && XEventsQueued(s.x, QueuedAfterFlush) > 0) {
        XEvent event;
        XNextEvent(s.x, &event);
        switch (event.type) {
        case DestroyNotify:
            if (event.xdestroywindow.window == s.child || event.xdestroywindow.window == s.host)
                s.lost = true;
            break;
        case Expose:
            if (event.xexpose.window == s.child)
                ++changes;
            break;
        case ConfigureNotify:
            if (event.xconfigure.window == s.host) {
                hostWidth = event.xconfigure.width;
                hostHeight = event.xconfigure.height;
            }
            break;
        default:
            break;
        }
    }
    // Only the host's last size counts.
    if (!s.lost && hostWidth > 0 && hostHeight > 0)
        TakeSize(hostWidth, hostHeight);
}

unsigned long Changes() {
    return changes;
}

void SetBackground(unsigned red, unsigned green, unsigned blue) {
    if (!CanDraw() || !s.visual)
        return;
    const unsigned long pixel = PlaceComponent(red, s.visual->red_mask) |
                                PlaceComponent(green, s.visual->green_mask) |
                                PlaceComponent(blue, s.visual->blue_mask);
    if (s.backgroundSet && pixel == s.background)
        return;
    // What the server shows of the child before a frame reaches an exposed
    // or newly grown part: the preview's background, never what was there.
    s.background = pixel;
    s.backgroundSet = true;
    XSetWindowBackground(s.x, s.child, pixel);
}

bool Resize(int width, int height) {
    if (!CanDraw() || width < 1 || height < 1)
        return false;
    TakeSize(width, height);
    return true;
}

void Present() {
    if (!CanDraw())
        return;
    if (!s.glDisplay)
        PresentSoftware();
}

bool PointerPosition(int& x, int& y) {
    if (!CanDraw())
        return false;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int buttons = 0;
    if (!XQueryPointer(s.x, s.child, &root, &child, &rootX, &rootY, &windowX, &windowY, &buttons))
        return false;
    x = windowX;
    y = windowY;
    return true;
}

// No waiting: a later query on the same connection sees the pointer moved.
bool MovePointer(int x, int y) {
    if (!CanDraw())
        return false;
    XWarpPointer(s.x, None, s.child, 0, 0, 0, 0, x, y);
    XFlush(s.x);
    return true;
}

void Close() {
    if (!s.x)
        return;
    DropDevice();
    DestroyChild();
    XCloseDisplay(s.x);
    s = State{};
}

} // namespace nq::display
