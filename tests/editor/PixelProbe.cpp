#include "PixelProbe.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

namespace probe {
namespace {

Display* Connection() {
    static Display* display = XOpenDisplay(nullptr);
    return display;
}

// The component of a pixel under a channel mask, scaled to 0-255.
int Component(unsigned long pixel, unsigned long mask) {
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;
    const unsigned long max = mask >> shift;
    return static_cast<int>(((pixel & mask) >> shift) * 255 / max);
}

// Errors such as BadMatch for an unmapped window give an empty image rather
// than ending the test process.
int IgnoreError(Display*, XErrorEvent*) {
    return 0;
}

} // namespace

Image Grab(std::uint32_t window) {
    Image result;
    Display* display = Connection();
    if (display == nullptr || window == 0)
        return result;
    XSync(display, False);
    XWindowAttributes attributes;
    auto previous = XSetErrorHandler(&IgnoreError);
    const bool known = XGetWindowAttributes(display, window, &attributes) != 0;
    XImage* image = known && attributes.map_state == IsViewable
                        ? XGetImage(display, window, 0, 0, attributes.width, attributes.height,
                                    AllPlanes, ZPixmap)
                        : nullptr;
    XSync(display, False);
    XSetErrorHandler(previous);
    if (image == nullptr)
        return result;
    result.width = image->width;
    result.height = image->height;
    result.pixels.reserve(static_cast<std::size_t>(image->width) * image->height);
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            result.pixels.push_back({Component(pixel, image->red_mask),
                                     Component(pixel, image->green_mask),
                                     Component(pixel, image->blue_mask)});
        }
    }
    XDestroyImage(image);
    return result;
}

bool Near(const Rgb& a, const Rgb& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

int CountUnlike(const Image& image, const Rgb& colour, int tolerance) {
    int count = 0;
    for (const Rgb& p : image.pixels)
        if (!Near(p, colour, tolerance))
            ++count;
    return count;
}

int CountDifferent(const Image& a, const Image& b, int tolerance) {
    if (a.width != b.width || a.height != b.height)
        return -1;
    int count = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        if (!Near(a.pixels[i], b.pixels[i], tolerance))
            ++count;
    return count;
}

} // namespace probe
