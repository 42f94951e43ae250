// Reads back what a window shows, straight from the X server, so tests can
// check the preview's pixels the way a person would see them.
#pragma once

#include <cstdint>

#include "XPixels.h"

namespace probe {

using nqtest::CountDifferent;
using nqtest::CountUnlike;
using nqtest::Image;
using nqtest::Near;
using nqtest::Rgb;

// The window's current contents; an empty image when it cannot be read.
Image Grab(std::uint32_t window);

} // namespace probe
