#include "ScreenWatch.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace bench {
namespace {

// A large area of magenta with something else in the middle of it.
bool WindowShowsPreview(Display* display, Window window) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, window, &a))
        return false;
    const int width = std::min(a.width, DisplayWidth(display, DefaultScreen(display)) - a.x);
    const int height = std::min(a.height, DisplayHeight(display, DefaultScreen(display)) - a.y);
    if (a.x < 0 || a.y < 0 || width <= 0 || height <= 0)
        return false;
    XImage* image =
        XGetImage(display, DefaultRootWindow(display), a.x, a.y, width, height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    // Bounding box of the background colour.
    int left = width, right = -1, top = height, bottom = -1;
    long count = 0;
    auto isBackground = [&](int x, int y) {
        const unsigned long p = XGetPixel(image, x, y);
        return ((p >> 16) & 0xff) > 240 && ((p >> 8) & 0xff) < 15 && (p & 0xff) > 240;
    };
    for (int y = 0; y < height; y += 2)
        for (int x = 0; x < width; x += 2) {
            if (!isBackground(x, y))
                continue;
            ++count;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    const bool shown = count > 10000 && !isBackground((left + right) / 2, (top + bottom) / 2);
    XDestroyImage(image);
    return shown;
}

} // namespace

bool ShowsPreview(Display* display, pid_t pid) {
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    bool found = false;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return false;
    for (unsigned i = 0; i < count && !found; ++i) {
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
                               &format, &items, &after, &data) == Success &&
            data != nullptr && items == 1 &&
            static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable)
                found = WindowShowsPreview(display, children[i]);
        }
        if (data != nullptr)
            XFree(data);
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

} // namespace bench
