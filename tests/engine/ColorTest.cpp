// Engine colours: the packing the engine's drawing relies on (0xAARRGGBB, as
// Irrlicht's SColor) and components coming back as they went in.
#include <gtest/gtest.h>

#include <cstdint>

#include "Export.h"

namespace {

struct ColorCase {
    int a, r, g, b;
    std::uint32_t packed;
    int red, green, blue; // as read back
};

const ColorCase kCases[] = {
    {255, 180, 180, 180, 0xFFB4B4B4u, 180, 180, 180},
    {0, 0, 0, 0, 0x00000000u, 0, 0, 0},
    {128, 255, 255, 255, 0x80FFFFFFu, 255, 255, 255},
    {255, 1, 2, 3, 0xFF010203u, 1, 2, 3},
    // Components outside 0-255 keep their low 8 bits and never spill into
    // their neighbours.
    {255, 256, -1, 511, 0xFF00FFFFu, 0, 255, 255},
    {-1, 0, 300, 0, 0xFF002C00u, 0, 44, 0},
};

TEST(Color, PacksAsArgbAndGivesTheComponentsBack) {
    for (const ColorCase& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.r << " " << c.g << " " << c.b);
        nq_color color = nqGetColor(c.a, c.r, c.g, c.b);
        EXPECT_EQ(static_cast<std::uint32_t>(color), c.packed);
        EXPECT_EQ(nqGetRed(color), c.red);
        EXPECT_EQ(nqGetGreen(color), c.green);
        EXPECT_EQ(nqGetBlue(color), c.blue);
    }
}

} // namespace
