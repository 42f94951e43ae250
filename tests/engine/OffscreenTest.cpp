// A display drawn into memory: opens without an X server (these tests run
// with DISPLAY unset), draws frames as a window's display does, and hands
// each frame back to the caller; it refuses what it cannot be.
#include <cstdint>
#include <vector>

#include "EngineTestSupport.h"

namespace {

using nqtest::Argb;

constexpr int kWidth = 40, kHeight = 30;

std::vector<std::uint32_t> Frame() {
    std::vector<std::uint32_t> pixels(kWidth * kHeight, 0);
    EXPECT_EQ(nqDisplayPixels(pixels.data(), kWidth, kHeight), 1);
    return pixels;
}

class OffscreenTest : public nqtest::EngineTest {};

TEST_F(OffscreenTest, RefusesWhatItCannotBe) {
    EXPECT_EQ(nqDisplayOffscreen(0, 16, 0), 0);
    EXPECT_EQ(nqDisplayOffscreen(16, -16, 0), 0);
    EXPECT_EQ(nqDisplayOffscreen(8193, 16, 0), 0);
    EXPECT_EQ(nqDisplayOffscreen(16, 16, NQ_DRIVER_OPENGL), 0);
    std::uint32_t pixel = 0;
    EXPECT_EQ(nqDisplayPixels(&pixel, 1, 1), 0); // none open
    ASSERT_EQ(nqDisplayOffscreen(kWidth, kHeight, 0), 1);
    EXPECT_EQ(nqDisplayOffscreen(kWidth, kHeight, 0), 0);    // one at a time
    EXPECT_EQ(nqDisplayOpen(640, 480, 32, 0, 1), 0);         // nor a window beside it
    EXPECT_EQ(nqDisplayPixels(&pixel, 1, 1), 0);             // another size
    EXPECT_EQ(nqDisplayPixels(nullptr, kWidth, kHeight), 0); // no buffer
}

TEST_F(OffscreenTest, DrawsFramesIntoMemory) {
    // A texture that keeps its name only has no size.
    const nq_handle named = nqTextureLoad((dir / "none.png").c_str(), 1 | NQ_TEXTURE_KEEP_NAME);
    EXPECT_NE(named, 0);
    EXPECT_EQ(nqTextureWidth(named, 0), 0);
    ASSERT_EQ(nqDisplayOffscreen(kWidth, kHeight, 0), 1);
    const nq_handle camera = nqCameraNode(0);
    nqNodePosition(camera, 0.0f, 0.0f, -3.0f);
    nqtest::DrawFrame(camera, Argb(255, 10, 200, 30));
    for (const std::uint32_t pixel : Frame())
        ASSERT_EQ(pixel & 0xFFFFFFu, 0x0AC81Eu);

    // A fullbright cube in the middle, over another background: unlit, it
    // shows its vertices' colour.
    const nq_handle cube = nqtest::AddCube(dir, Argb(255, 200, 0, 0));
    nqtest::MaterialFields fields;
    fields.flags = 1; // fullbright
    fields.diffuse = fields.ambient = fields.emissive = Argb(255, 200, 0, 0);
    const nq_handle material = nqtest::MakeMaterial(fields);
    nqNodeSetMaterial(cube, material, 0);
    nqMaterialFree(material);
    nqtest::DrawFrame(camera, Argb(255, 0, 0, 90));
    const std::vector<std::uint32_t> frame = Frame();
    EXPECT_EQ(frame[0] & 0xFFFFFFu, 0x00005Au);
    const std::uint32_t middle = frame[kHeight / 2 * kWidth + kWidth / 2];
    EXPECT_GT(middle >> 16 & 0xFF, 100u) << std::hex << middle;
    EXPECT_EQ(middle & 0xFFFFu, 0u) << std::hex << middle;
}

} // namespace
