/*
 * Turns what the X server holds for a drawable into 8-bit RGB and compares such images. ReadPixels
 * fetches a rectangle with XGetImage and scales each channel through Channel, so screens of
 * different depths give comparable colours; Near decides likeness for both counters.
 */
#include "XPixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <cstdlib>

namespace nqtest {

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "rgb(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// Each component is checked on its own, so a pixel 3 off in every channel is still near.
bool Near(const Rgb& a, const Rgb& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

namespace {

// The bits of a pixel under a visual's channel mask, scaled to 0-255.
int Channel(unsigned long pixel, unsigned long mask) {
    // A visual without that channel gives 0.
    if (mask == 0)
        return 0;
    const int low = std::countr_zero(mask);
    const unsigned long full = mask >> low;
    // The field is shifted down and scaled from its own maximum: for the 5-bit mask 0xf800, low is
    // 11 and full is 31, so a field of 16 gives 16 * 255 / 31 = 131, and 31 gives 255.
    return static_cast<int>(((pixel & mask) >> low) * 255 / full);
}

} // namespace

Image ReadPixels(::_XDisplay* display, unsigned long drawable, int x, int y, int width,
                 int height) {
    Image result;
    XImage* image = XGetImage(display, drawable, x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return result;
    result.width = image->width;
    result.height = image->height;
    result.pixels.reserve(static_cast<std::size_t>(image->width) * image->height);
    for (int row = 0; row < image->height; ++row) {
        for (int column = 0; column < image->width; ++column) {
            // XGetPixel reads the pixel in the image's own depth and byte order.
            const unsigned long p = XGetPixel(image, column, row);
            result.pixels.push_back({Channel(p, image->red_mask), Channel(p, image->green_mask),
                                     Channel(p, image->blue_mask)});
        }
    }
    XDestroyImage(image);
    return result;
}

int CountUnlike(const Image& image, const Rgb& colour, int tolerance) {
    int count = 0;
    for (const Rgb& p : image.pixels)
        if (!Near(p, colour, tolerance))
            ++count;
    return count;
}

int CountDifferent(const Image& a, const Image& b, int tolerance) {
    // Sizes are compared first, so indexing b by a's count stays within b.
    if (a.width != b.width || a.height != b.height)
        return -1;
    int count = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        if (!Near(a.pixels[i], b.pixels[i], tolerance))
            ++count;
    return count;
}

ScreenSize DefaultScreenSize() {
    // A connection of its own from $DISPLAY, closed again before returning.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return {};
    const ScreenSize size{DisplayWidth(display, DefaultScreen(display)),
                          DisplayHeight(display, DefaultScreen(display))};
    XCloseDisplay(display);
    return size;
}

} // namespace nqtest
