// The display in each renderer: a lit mesh drawn into a real X window over
// the background colour, following the display's size as it grows and
// shrinks.
#include "EngineTestSupport.h"

namespace nqtest {
namespace {

const Rgb hostColour{255, 0, 255}; // the test window's own background
const nq_color blue = Argb(255, 0, 0, 255);
const Rgb blueRgb{0, 0, 255};

struct RendererCase {
    const char* name;
    int sign;  // -1: negative sizes, the software renderer
    int flags; // NQ_DRIVER_OPENGL or 0
    // Whether lit vertices take their vertex colour: OpenGL's colour
    // material does; Burning's Video lights with the material's colours only
    // (white here).
    bool litVertexColours;
};

class RendererTest : public EngineTest, public ::testing::WithParamInterface<RendererCase> {
protected:
    // The editor's sequence: camera with a light, mesh coloured, node made,
    // mesh freed; the camera 4 units in front of the cube.
    void BuildScene() {
        camera = nqCameraNode(0);
        ASSERT_NE(camera, 0);
        ASSERT_NE(nqLightNode(camera), 0);
        WriteCubeX(dir / "cube.x");
        const nq_handle mesh = nqMeshLoad((dir / "cube.x").c_str());
        ASSERT_NE(mesh, 0);
        nqMeshVerticesColor(mesh, Argb(128, 255, 64, 64), 1);
        ASSERT_NE(nqMeshNode(mesh, 0, 0, 0), 0);
        nqMeshFree(mesh);
        nqSceneAmbient(Argb(255, 0, 0, 0));
        nqNodePosition(camera, 0, 0, 0);
        nqNodeMove(camera, 0, 0, -4);
    }
    void Frame() {
        nqSceneBegin(3, blue);
        nqSceneRender(camera);
        nqSceneEnd();
    }
    // The lit cube is in the middle, the background in the corners, and the
    // host window's own colour beyond the display.
    void ExpectPicture(TestWindow& window, int width, int height) {
        SCOPED_TRACE(::testing::Message() << width << " x " << height);
        EXPECT_EQ(window.Pixel(1, 1), blueRgb);
        EXPECT_EQ(window.Pixel(width - 2, height - 2), blueRgb);
        const Rgb centre = window.Pixel(width / 2, height / 2);
        EXPECT_GT(centre.r, 100) << centre; // lit, and not the blue background
        if (GetParam().litVertexColours) {
            EXPECT_GT(centre.r, centre.g + 40) << centre;
        }
        EXPECT_EQ(window.Pixel(width + 2, height + 2), hostColour);
    }
    nq_handle camera = 0;
};

TEST_P(RendererTest, DrawsALitMeshAndFollowsResizing) {
    TestWindow window(800, 600);
    ASSERT_TRUE(window.Ok());
    const int sign = GetParam().sign;
    ASSERT_EQ(nqDisplayOpen(sign * 320, sign * 240, 32, GetParam().flags, window.Id()), 1);
    BuildScene();

    Frame();
    ExpectPicture(window, 320, 240);

    ASSERT_EQ(nqDisplayResize(640, 480), 1);
    Frame();
    ExpectPicture(window, 640, 480);

    ASSERT_EQ(nqDisplayResize(200, 150), 1);
    Frame();
    ExpectPicture(window, 200, 150);
}

INSTANTIATE_TEST_SUITE_P(Renderers, RendererTest,
                         ::testing::Values(RendererCase{"OpenGL", 1, NQ_DRIVER_OPENGL, true},
                                           RendererCase{"Software", -1, 0, false},
                                           RendererCase{"Default", 1, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace nqtest
