// Preview meshes are framed: whatever their size and place, a mesh node shows
// the mesh centred on the origin and as large as the sample sphere, so at the
// default zoom every mesh covers about the same share of the display.
#include <cstdio>
#include <cstdlib>
#include <map>

#include "EngineTestSupport.h"
#include "TestWindow.h"

namespace nqtest {
namespace {

struct Renderer {
    const char* name;
    int sign; // negative display sizes choose the software renderer
};

class FramingTest : public EngineTest, public ::testing::WithParamInterface<Renderer> {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(window.Ok());
        const std::string command =
            std::string(NQ_PYTHON) + " " + NQ_FRAMING_MESHES + " " + dir.string() + " > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const int sign = GetParam().sign;
        ASSERT_EQ(nqDisplayOpen(sign * 320, sign * 240, 32, 0, window.Id()), 1);
        camera = nqCameraNode(0);
        nqLightNode(camera);
        // The editor's camera at the default zoom of 5.
        nqNodePosition(camera, 0, 0, 0);
        nqNodeRotate(camera, 20, 30, 0);
        nqNodeMove(camera, 0, 0, -5);
    }

    // The pixels the mesh in the file covers, drawn alone as the editor draws it.
    int Covered(const std::string& name) {
        const nq_handle mesh = nqMeshLoad((dir / name).c_str());
        EXPECT_NE(mesh, 0) << name;
        nqMeshVerticesColor(mesh, Argb(128, 255, 255, 255), 1);
        const nq_handle node = nqMeshNode(mesh, 0, 0, 0);
        nqMeshFree(mesh);
        DrawFrame(camera, Argb(255, 0, 0, 255));
        const int covered = window.CountOther(Rgb{0, 0, 255});
        nqNodeFree(node);
        return covered;
    }

    TestWindow window{320, 240};
    nq_handle camera = 0;
};

TEST_P(FramingTest, MeshesOfAnySizeAndPlaceCoverTheSameShare) {
    // A cube whose corners lie on the sample sphere is drawn at its own size.
    const int sample = Covered("sample.x");
    const int panel = 320 * 240;
    EXPECT_GT(sample, panel / 20);
    EXPECT_LT(sample, panel / 2);
    for (const char* cube : {"speck", "sample", "figure", "far"}) {
        for (const char* ext : {".x", ".md2", ".ms3d", ".my3d"}) {
            const std::string name = std::string(cube) + ext;
            SCOPED_TRACE(name);
            EXPECT_NEAR(Covered(name), sample, sample * 0.05);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Renderers, FramingTest,
                         ::testing::Values(Renderer{"OpenGL", 1}, Renderer{"Software", -1}),
                         [](const auto& instance) { return std::string(instance.param.name); });

} // namespace
} // namespace nqtest
