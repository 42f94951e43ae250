#include "PixelProbe.h"

#include <X11/Xlib.h>

namespace probe {
namespace {

Display* Connection() {
    static Display* display = XOpenDisplay(nullptr);
    return display;
}

// Errors such as BadMatch for an unmapped window give an empty image rather
// than ending the test process.
int IgnoreError(Display*, XErrorEvent*) {
    return 0;
}

} // namespace

Image Grab(std::uint32_t window) {
    Display* display = Connection();
    if (display == nullptr || window == 0)
        return {};
    XSync(display, False);
    XWindowAttributes attributes;
    auto previous = XSetErrorHandler(&IgnoreError);
    Image image;
    if (XGetWindowAttributes(display, window, &attributes) != 0 &&
        attributes.map_state == IsViewable)
        image = nqtest::ReadPixels(display, window, 0, 0, attributes.width, attributes.height);
    XSync(display, False);
    XSetErrorHandler(previous);
    return image;
}

} // namespace probe
