// Calls with no handle, an unknown handle, a handle of the wrong kind or
// numbers that are not numbers do nothing and return 0.
#include <cmath>
#include <limits>

#include "EngineTestSupport.h"

namespace nqtest {
namespace {

TEST_F(EngineTest, CallsWithHandlesThatNameNothingSuitableDoNothing) {
    const nq_handle node = nqNodeEmpty(0);
    WriteCubeX(dir / "cube.x");
    const nq_handle mesh = nqMeshLoad((dir / "cube.x").c_str());
    ASSERT_NE(node, 0);
    ASSERT_NE(mesh, 0);
    const nq_handle unknown = 987654;
    for (const nq_handle h : {0, unknown, mesh}) { // mesh: not a node
        SCOPED_TRACE(h);
        EXPECT_EQ(nqNodeFree(h), 0);
        EXPECT_EQ(nqNodePosition(h, 1, 2, 3), 0);
        EXPECT_EQ(nqNodeMove(h, 1, 2, 3), 0);
        EXPECT_EQ(nqNodeRotate(h, 1, 2, 3), 0);
        EXPECT_EQ(nqNodePitch(h), 0.0f);
        EXPECT_EQ(nqNodeYaw(h), 0.0f);
        EXPECT_EQ(nqSceneRender(h), 0);
    }
    for (const nq_handle h : {0, unknown, node}) { // node: not a mesh
        SCOPED_TRACE(h);
        EXPECT_EQ(nqMeshFree(h), 0);
        EXPECT_EQ(nqMeshVerticesColor(h, Argb(255, 1, 2, 3), 1), 0);
        EXPECT_EQ(nqMeshNode(h, 0, 0, 0), 0);
    }
    EXPECT_EQ(nqSceneRender(node), 0); // not a camera
    for (const nq_handle parent : {unknown, mesh}) {
        EXPECT_EQ(nqCameraNode(parent), 0);
        EXPECT_EQ(nqLightNode(parent), 0);
        EXPECT_EQ(nqNodeEmpty(parent), 0);
        EXPECT_EQ(nqMeshNode(mesh, parent, 0, 0), 0);
    }

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    ASSERT_EQ(nqNodeRotate(node, 10, 20, 0), 1);
    EXPECT_EQ(nqNodeRotate(node, nan, 0, 0), 0);
    EXPECT_EQ(nqNodeRotate(node, 0, inf, 0), 0);
    EXPECT_EQ(nqNodePosition(node, 0, nan, 0), 0);
    EXPECT_EQ(nqNodeMove(node, 0, 0, -inf), 0);
    EXPECT_EQ(nqNodePitch(node), 10.0f);
    EXPECT_EQ(nqNodeYaw(node), 20.0f);
}

TEST_F(EngineTest, WithoutADisplayTheDisplayCallsDoNothing) {
    EXPECT_EQ(nqDisplayResize(100, 100), 0);
    EXPECT_EQ(nqMousePosition(10, 10), 0);
    EXPECT_EQ(nqMouseX(), 0);
    EXPECT_EQ(nqMouseY(), 0);
    const nq_handle camera = nqCameraNode(0);
    DrawFrame(camera, Argb(255, 0, 0, 0)); // the windowless device draws nothing
}

} // namespace
} // namespace nqtest
