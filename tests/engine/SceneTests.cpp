// Camera placement and the light: rotation read back as given, movement
// along the camera's own axes, a light that follows the camera.
#include <cmath>

#include "EngineTestSupport.h"
#include "TestWindow.h"

namespace nqtest {
namespace {

const nq_color blue = Argb(255, 0, 0, 255);
const Rgb blueRgb{0, 0, 255};

TEST_F(EngineTest, PitchAndYawReadBackExactlyAsRotated) {
    const nq_handle camera = nqCameraNode(0);
    const struct {
        float pitch, yaw;
    } cases[] = {{-10.0f, 370.0f}, {85.0f, -720.5f}, {0.125f, 100000.0f}, {-80.0f, -1.0f}};
    for (const auto& c : cases) {
        ASSERT_EQ(nqNodeRotate(camera, c.pitch, c.yaw, 0.0f), 1);
        nqNodeMove(camera, 0.0f, 0.0f, -5.0f);
        EXPECT_EQ(nqNodePitch(camera), c.pitch);
        EXPECT_EQ(nqNodeYaw(camera), c.yaw);
    }
}

// Freeing a node takes it out of the picture, and its children with it.
TEST_F(EngineTest, FreedNodesLeaveThePictureWithTheirChildren) {
    TestWindow window(200, 150);
    ASSERT_EQ(nqDisplayOpen(200, 150, 32, 0, window.Id()), 1);
    const nq_handle holder = nqNodeEmpty(0);
    const nq_handle camera = nqCameraNode(holder);
    const nq_handle light = nqLightNode(camera);
    const nq_handle cube = AddCube(dir, Argb(255, 255, 255, 255));
    nqNodeMove(holder, 0, 0, -3);
    DrawFrame(camera, blue);
    EXPECT_NE(window.Pixel(100, 75), blueRgb);

    EXPECT_EQ(nqNodeFree(cube), 1);
    DrawFrame(camera, blue);
    EXPECT_EQ(window.Pixel(100, 75), blueRgb);

    EXPECT_EQ(nqNodeFree(holder), 1);
    for (const nq_handle gone : {holder, camera, light, cube}) {
        EXPECT_EQ(nqNodeRotate(gone, 1, 2, 3), 0);
        EXPECT_EQ(nqNodeFree(gone), 0);
    }
}

struct OrbitRenderer {
    const char* name;
    int sign;
};

std::ostream& operator<<(std::ostream& out, const OrbitRenderer& r) {
    return out << r.name;
}

// A camera orbiting a cube at the origin, with a light made as its child;
// nothing lights the scene but that light.
class OrbitTest : public EngineTest, public ::testing::WithParamInterface<OrbitRenderer> {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(window.Ok());
        const int sign = GetParam().sign;
        ASSERT_EQ(nqDisplayOpen(sign * 320, sign * 240, 32, 0, window.Id()), 1);
        camera = nqCameraNode(0);
        nqLightNode(camera);
        ASSERT_NE(AddCube(dir, Argb(128, 255, 255, 255)), 0);
        nqSceneAmbient(Argb(255, 0, 0, 0));
    }
    // Puts the camera at the origin, turns it and backs it off by zoom.
    void Orbit(float pitch, float yaw, float zoom) {
        nqNodePosition(camera, 0, 0, 0);
        nqNodeRotate(camera, pitch, yaw, 0);
        nqNodeMove(camera, 0, 0, -zoom);
        DrawFrame(camera, blue);
    }
    // The number of pixels that are not background along the row or column
    // through the centre.
    int Extent(int width, int height, bool horizontal) {
        int count = 0;
        const int n = horizontal ? width : height;
        for (int i = 0; i < n; ++i)
            if ((horizontal ? window.Pixel(i, height / 2) : window.Pixel(width / 2, i)) != blueRgb)
                ++count;
        return count;
    }

    TestWindow window{640, 480};
    nq_handle camera = 0;
};

TEST_P(OrbitTest, CameraFacesTheOriginLitFromEveryPosition) {
    const struct {
        float pitch, yaw;
    } cases[] = {{0, 0}, {30, 45}, {-60, 200}, {80, -400}, {-80, 725}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "pitch " << c.pitch << ", yaw " << c.yaw);
        Orbit(c.pitch, c.yaw, 5.0f);
        EXPECT_EQ(window.Pixel(1, 1), blueRgb);
        const Rgb centre = window.Pixel(160, 120);
        EXPECT_NE(centre, blueRgb);
        EXPECT_GT(centre.r, 50) << centre;
    }
}

// Backing off along the rotated axis: a face of the cube seen head-on halves
// in size when its distance doubles, and stays square on a wide display.
TEST_P(OrbitTest, MoveBacksOffAlongTheCameraAxis) {
    ASSERT_EQ(nqDisplayResize(400, 200), 1);
    // The node frames the cube to the sample sphere's radius 1.5: half a side
    // is then 1.5 / sqrt(3) from its centre.
    const float half = 1.5f / std::sqrt(3.0f);
    const struct { float pitch, yaw; } cases[] = {{0, 90}, {0, 180}, {90, 0}, {-90, -270}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "pitch " << c.pitch << ", yaw " << c.yaw);
        Orbit(c.pitch, c.yaw, 2.0f + half); // the facing side 2 units away
        const int nearWidth = Extent(400, 200, true);
        EXPECT_NEAR(Extent(400, 200, false), nearWidth, 2);
        Orbit(c.pitch, c.yaw, 4.0f + half); // 4 units away
        const int farWidth = Extent(400, 200, true);
        EXPECT_NEAR(Extent(400, 200, false), farWidth, 2);
        ASSERT_GT(farWidth, 10);
        EXPECT_NEAR(static_cast<double>(nearWidth) / farWidth, 2.0, 0.1);
    }
}

INSTANTIATE_TEST_SUITE_P(Renderers, OrbitTest,
                         ::testing::Values(OrbitRenderer{"OpenGL", 1},
                                           OrbitRenderer{"Software", -1}),
                         [](const auto& instance) { return std::string(instance.param.name); });

} // namespace
} // namespace nqtest
