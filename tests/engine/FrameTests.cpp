// Frames that would show the picture already on the screen are not drawn
// again, and anything the picture depends on draws at once: the scene, the
// camera, a material or texture, the size, an exposure. A rectangle painted
// straight into the display's window shows which frames were drawn: only a
// drawn frame paints over it.
#include <cstdlib>
#include <functional>
#include <string>

#include "EngineTestSupport.h"
#include "TestWindow.h"

namespace nqtest {
namespace {

const nq_color blue = Argb(255, 0, 0, 255);
const Rgb blueRgb{0, 0, 255};
const Rgb marker{0, 255, 0};
constexpr int kWidth = 200, kHeight = 150;

// A 2 x 2 bitmap of one colour (24-bit BMP).
std::string SolidBmp(Rgb c) {
    std::string b = "BM";
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b += static_cast<char>(v >> (8 * i) & 0xff);
    };
    auto u16 = [&](uint16_t v) {
        b += static_cast<char>(v & 0xff);
        b += static_cast<char>(v >> 8);
    };
    u32(54 + 16), u32(0), u32(54);
    u32(40), u32(2), u32(2), u16(1), u16(24), u32(0), u32(16), u32(2835), u32(2835), u32(0), u32(0);
    for (int row = 0; row < 2; ++row) {
        for (int i = 0; i < 2; ++i) {
            b += static_cast<char>(c.b);
            b += static_cast<char>(c.g);
            b += static_cast<char>(c.r);
        }
        b += std::string(2, '\0'); // rows padded to four bytes
    }
    return b;
}

// The renderers may round a colour by a step or two.
::testing::AssertionResult NearEnough(Rgb got, Rgb want) {
    if (std::abs(got.r - want.r) <= 6 && std::abs(got.g - want.g) <= 6 &&
        std::abs(got.b - want.b) <= 6)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << got << " is not " << want;
}

struct RendererCase {
    const char* name;
    int sign;
    int flags;
};

class FrameTest : public EngineTest, public ::testing::WithParamInterface<RendererCase> {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        window = std::make_unique<TestWindow>(400, 300);
        ASSERT_TRUE(window->Ok());
        const int sign = GetParam().sign;
        ASSERT_EQ(nqDisplayOpen(sign * kWidth, sign * kHeight, 32, GetParam().flags, window->Id()),
                  1);
        camera = nqCameraNode(0);
        nqLightNode(camera);
        node = AddCube(dir, Argb(128, 255, 255, 255));
        ASSERT_NE(node, 0);
        nqNodeMove(camera, 0, 0, -3);
        ShowTexture(Rgb{255, 0, 0});
        DrawFrame(camera, blue);
    }
    void TearDown() override {
        EngineTest::TearDown();
        window.reset();
    }
    // The editor's way to show a texture: load the file, make an unlit
    // material with it, put it on the node, free the material.
    void ShowTexture(Rgb colour) {
        const auto file = dir / "colour.bmp";
        WriteBytes(file, SolidBmp(colour));
        if (texture != 0)
            nqTextureFree(texture);
        texture = nqTextureLoad(file.c_str(), 1);
        ASSERT_NE(texture, 0);
        const nq_handle material = nqMaterialCreate("m");
        nqMaterialSetFlags(material, 1); // fullbright: the texture's own colour
        nqMaterialSetTexture(material, texture, 0);
        nqNodeSetMaterial(node, material, 0);
        nqMaterialFree(material);
    }
    Rgb Centre() { return window->Pixel(kWidth / 2, kHeight / 2); }
    // Paints the marker over the middle of the picture.
    void Mark() {
        ASSERT_TRUE(window->PaintDisplay(kWidth / 2 - 10, kHeight / 2 - 10, 20, 20, marker));
    }

    std::unique_ptr<TestWindow> window;
    nq_handle camera = 0, node = 0, texture = 0;
};

TEST_P(FrameTest, AnUnchangedPictureIsNotDrawnAgain) {
    ASSERT_TRUE(NearEnough(Centre(), Rgb{255, 0, 0}));
    Mark();
    for (int i = 0; i < 3; ++i) {
        // The editor's step: the camera put back where it was.
        nqNodePosition(camera, 0, 0, 0);
        nqNodeMove(camera, 0, 0, -3);
        DrawFrame(camera, blue);
    }
    EXPECT_EQ(Centre(), marker);
}

TEST_P(FrameTest, EveryChangeOfThePictureDrawsAtOnce) {
    const struct {
        const char* what;
        std::function<void()> change;
        Rgb centre; // after the frame
    } changes[] = {
        {"camera", [&] { nqNodeMove(camera, 0, 0, -0.5f); }, {255, 0, 0}},
        {"node", [&] { nqNodeRotate(node, 0, 10, 0); }, {255, 0, 0}},
        {"ambient light", [&] { nqSceneAmbient(Argb(255, 10, 10, 10)); }, {255, 0, 0}},
        {"texture file",
         [&] {
             ShowTexture(Rgb{255, 255, 0});
         },
         {255, 255, 0}},
        {"same texture again",
         [&] {
             ShowTexture(Rgb{255, 255, 0});
         },
         {255, 255, 0}},
        {"display size", [&] { nqDisplayResize(kWidth + 10, kHeight + 10); }, {255, 255, 0}},
        {"size back", [&] { nqDisplayResize(kWidth, kHeight); }, {255, 255, 0}},
        {"exposure",
         [&] { window->CoverForAMoment(kWidth / 2 - 30, kHeight / 2 - 30, 60, 60); },
         {255, 255, 0}},
        {"node freed", [&] { nqNodeFree(node); }, blueRgb},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        Mark();
        c.change();
        DrawFrame(camera, blue);
        EXPECT_TRUE(NearEnough(Centre(), c.centre));
    }
}

TEST_P(FrameTest, BackgroundChangeDrawsAtOnce) {
    Mark();
    DrawFrame(camera, Argb(255, 255, 255, 255));
    EXPECT_EQ(window->Pixel(1, 1), (Rgb{255, 255, 255}));
    EXPECT_TRUE(NearEnough(Centre(), Rgb{255, 0, 0}));
}

// The host window's owner may miss telling the engine of a new size (a modal
// dialog drops the events it does not use): the display follows its host
// window by itself, at the next frame.
TEST_P(FrameTest, DisplayFollowsItsHostWindowsSize) {
    window->Resize(320, 260);
    DrawFrame(camera, blue);
    EXPECT_EQ(window->Pixel(318, 258), blueRgb);
    EXPECT_TRUE(NearEnough(window->Pixel(160, 130), Rgb{255, 0, 0}));
    window->Resize(120, 100);
    DrawFrame(camera, blue);
    EXPECT_EQ(window->Pixel(118, 98), blueRgb);
    EXPECT_TRUE(NearEnough(window->Pixel(60, 50), Rgb{255, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Renderers, FrameTest,
                         ::testing::Values(RendererCase{"OpenGL", 1, NQ_DRIVER_OPENGL},
                                           RendererCase{"Software", -1, 0}),
                         [](const auto& instance) { return std::string(instance.param.name); });

} // namespace
} // namespace nqtest
