// Reads back what a window shows, straight from the X server, so tests can
// check the preview's pixels the way a person would see them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace probe {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels; // row by row, top row first

    bool Empty() const { return pixels.empty(); }
    const Rgb& At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    const Rgb& Centre() const { return At(width / 2, height / 2); }
};

// The window's current contents; an empty image when it cannot be read.
Image Grab(std::uint32_t window);

// True when each component differs by at most tolerance.
bool Near(const Rgb& a, const Rgb& b, int tolerance = 3);
// How many pixels are not near the given colour.
int CountUnlike(const Image& image, const Rgb& colour, int tolerance = 3);
// How many pixels differ between two images of the same size (-1 if sizes differ).
int CountDifferent(const Image& a, const Image& b, int tolerance = 3);

} // namespace probe
