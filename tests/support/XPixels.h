// Reading back what the X server shows in a window, so that tests check
// pixels the way a person would see them.
#pragma once

#include <cstddef>
#include <ostream>
#include <vector>

struct _XDisplay;

namespace nqtest {

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Rgb& c);

// True when each component differs by at most tolerance.
bool Near(const Rgb& a, const Rgb& b, int tolerance = 3);

struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels; // row by row, top row first

    bool Empty() const { return pixels.empty(); }
    const Rgb& At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    const Rgb& Centre() const { return At(width / 2, height / 2); }
};

// A rectangle of a window or pixmap as 8-bit colours; an empty image when
// the server gives none. Errors are the caller's to handle.
Image ReadPixels(::_XDisplay* display, unsigned long drawable, int x, int y, int width, int height);

// The size of the default screen of $DISPLAY as the X server reports it;
// 0 x 0 when there is no display.
struct ScreenSize {
    int width = 0;
    int height = 0;
};
ScreenSize DefaultScreenSize();

// How many pixels are not near the colour.
int CountUnlike(const Image& image, const Rgb& colour, int tolerance = 3);
// How many pixels differ between two images of one size (-1 if sizes differ).
int CountDifferent(const Image& a, const Image& b, int tolerance = 3);

} // namespace nqtest
