// Data built into the executable.
#pragma once

#include <cstddef>

// toolbar.png: 128 x 16 RGBA, eight 16 x 16 icons.
extern const unsigned char kToolbarPng[];
extern const std::size_t kToolbarPngSize;
