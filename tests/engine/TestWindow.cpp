/*
 * Gives each test window its own X connection, maps a plain top-level window, and waits until the
 * server reports it mapped before the constructor returns. A separate static connection, opened
 * once and never closed, keeps the X server from resetting between windows. Each reader calls
 * XSync first, so requests still queued on the connection reach the server before pixels are taken
 * through ReadPixels. When no server answers, the connection and window stay null and Ok reports
 * false.
 */
#include "TestWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <thread>

namespace nqtest {

namespace {

// Xvfb resets itself when its last client goes, and refuses connections
// while it does: one connection held for the whole run keeps it up.
bool KeepXServerUp() {
    static Display* keeper = nullptr;
    // Up to 50 tries 100 ms apart, about five seconds in all, for a server that is still starting
    // or resetting.
    for (int attempt = 0; !keeper && attempt < 50; ++attempt) {
        keeper = XOpenDisplay(nullptr);
        if (!keeper)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return keeper != nullptr;
}

} // namespace

TestWindow::TestWindow(int width, int height, unsigned long background) {
    if (!KeepXServerUp())
        return;
    x_ = XOpenDisplay(nullptr);
    if (!x_)
        return;
    const int screen = DefaultScreen(x_);
    window_ =
        XCreateSimpleWindow(x_, RootWindow(x_, screen), 0, 0, width, height, 0, 0, background);
    // Input is selected before mapping, so the MapNotify the loop below waits for cannot arrive
    // before it was asked for.
    XSelectInput(x_, window_, StructureNotifyMask);
    XMapWindow(x_, window_);
    for (XEvent e;;) {
        XNextEvent(x_, &e);
        if (e.type == MapNotify && e.xmap.window == window_)
            break;
    }
    XSync(x_, False);
}

TestWindow::~TestWindow() {
    if (!x_)
        return;
    if (window_)
        XDestroyWindow(x_, window_);
    XCloseDisplay(x_);
}

Rgb TestWindow::Pixel(int x, int y) {
    XSync(x_, False);
    const Image image = ReadPixels(x_, window_, x, y, 1, 1);
    // A failed read gives -1 in every channel, which no real pixel equals, so a comparison with a
    // colour fails rather than passes.
    return image.Empty() ? Rgb{-1, -1, -1} : image.pixels[0];
}

Image TestWindow::Picture(int width, int height) {
    XSync(x_, False);
    return ReadPixels(x_, window_, 0, 0, width, height);
}

int TestWindow::CountOther(const Rgb& colour) {
    XSync(x_, False);
    XWindowAttributes attributes{};
    XGetWindowAttributes(x_, window_, &attributes);
    // The size is read from the server each time, so the count follows a Resize.
    const Image image = ReadPixels(x_, window_, 0, 0, attributes.width, attributes.height);
    return image.Empty() ? -1 : CountUnlike(image, colour, 0);
}

bool TestWindow::Pointer(int& x, int& y) {
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0;
    unsigned int buttons = 0;
    return XQueryPointer(x_, window_, &root, &child, &rootX, &rootY, &x, &y, &buttons);
}

bool TestWindow::PaintDisplay(int x, int y, int width, int height, Rgb colour) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x_, window_, &root, &parent, &children, &count) || count == 0)
        return false;
    const Window display = children[0];
    XFree(children);
    XWindowAttributes a;
    XGetWindowAttributes(x_, display, &a);
    // Packs the colour as 0xRRGGBB, so {10, 200, 30} gives 0x0AC81E. The mask check below refuses
    // any visual whose channels lie otherwise.
    const unsigned long pixel = (static_cast<unsigned long>(colour.r) << 16) |
                                (static_cast<unsigned long>(colour.g) << 8) | colour.b;
    if (a.visual->red_mask != 0xff0000 || a.visual->blue_mask != 0xff)
        return false;
    GC gc = XCreateGC(x_, display, 0, nullptr);
    XSetForeground(x_, gc, pixel);
    XFillRectangle(x_, display, gc, x, y, width, height);
    XFreeGC(x_, gc);
    XSync(x_, False);
    return true;
}

void TestWindow::CoverForAMoment(int x, int y, int width, int height) {
    XSetWindowAttributes a{};
    // override_redirect keeps a window manager from moving or decorating the cover, so it lands
    // exactly over the given rectangle.
    a.override_redirect = True;
    a.background_pixel = 0x00ff00;
    const Window cover =
        XCreateWindow(x_, window_, x, y, width, height, 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
    XMapRaised(x_, cover);
    XSync(x_, False);
    XDestroyWindow(x_, cover);
    XSync(x_, False);
}

void TestWindow::Resize(int width, int height) {
    XResizeWindow(x_, window_, width, height);
    XSync(x_, False);
}

} // namespace nqtest
