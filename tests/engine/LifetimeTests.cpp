// The engine's life in a process: started and finished more than once, and
// sharing the process-wide X error handler with its host.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "TestWindow.h"

#include <X11/Xlib.h>

namespace nqtest {
namespace {

// Finishing twice is harmless, and a restarted engine works as the first did;
// no handle of before is given out again or names anything afterwards.
TEST_F(EngineTest, RestartedEngineWorksAsTheFirst) {
    WriteBytes(dir / "doc.xml", "<a>text</a>");
    WriteCubeX(dir / "cube.x");
    std::vector<nq_handle> before;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const std::filesystem::path out = dir / ("out" + std::to_string(run) + ".xml");
        const nq_handle material = nqMaterialCreate("m");
        const nq_handle reader = nqXMLRead((dir / "doc.xml").c_str());
        const nq_handle writer = nqXMLWrite(out.c_str());
        const nq_handle mesh = nqMeshLoad((dir / "cube.x").c_str());
        const nq_handle camera = nqCameraNode(0);
        const nq_handle node = nqMeshNode(mesh, 0, 0, 0);
        for (const nq_handle h : {material, reader, writer, mesh, camera, node}) {
            EXPECT_NE(h, 0);
            EXPECT_EQ(std::count(before.begin(), before.end(), h), 0) << h;
        }
        for (const nq_handle old : before) {
            EXPECT_EQ(nqMaterialFree(old), 0);
            EXPECT_EQ(nqXMLClose(old), 0);
            EXPECT_EQ(nqMeshFree(old), 0);
            EXPECT_EQ(nqNodeFree(old), 0);
        }
        ASSERT_EQ(nqXMLReadNode(reader), 1);
        EXPECT_EQ(std::string(nqXMLNodeName(reader)), "a");
        ASSERT_EQ(nqMaterialSetType(material, 5), 1);
        EXPECT_EQ(nqMaterialGetType(material), 5);
        nqXMLWriteElement(writer, "b", "", 1);
        EXPECT_EQ(nqXMLClose(writer), 1);
        EXPECT_TRUE(std::filesystem::exists(out));
        before.insert(before.end(), {material, reader, writer, mesh, camera, node});

        EXPECT_EQ(nqLibFinish(), 1);
        EXPECT_EQ(nqLibFinish(), 1);
        ASSERT_EQ(nqLibInit(), 1);
        ASSERT_EQ(nqLibInit(), 1);
    }
}

// Finishing mid-frame, with a pointer reading not yet taken, carries nothing
// over to the restarted engine: no pointer position without a display, and
// no frame half-way through (whose camera is gone).
TEST_F(EngineTest, NothingOfAFinishedFrameOrPointerCarriesOver) {
    const nq_color blue = Argb(255, 0, 0, 255);
    {
        TestWindow window(200, 150);
        ASSERT_EQ(nqDisplayOpen(200, 150, 32, 0, window.Id()), 1);
        const nq_handle camera = nqCameraNode(0);
        DrawFrame(camera, blue);
        ASSERT_EQ(nqMousePosition(10, 20), 1);
        nqSceneBegin(3, blue);
        nqSceneRender(camera); // the same picture: noted, not drawn
        ASSERT_EQ(nqLibFinish(), 1);
    }
    ASSERT_EQ(nqLibInit(), 1);
    EXPECT_EQ(nqMouseX(), 0);
    EXPECT_EQ(nqMouseY(), 0);
    const nq_handle camera = nqCameraNode(0);
    EXPECT_EQ(nqSceneRender(camera), 1);
    DrawFrame(camera, blue);
}

// What reaches the handler the host program installed.
struct HostErrors {
    int count = 0;
    XID lastResource = 0;
};
HostErrors hostErrors;

int HostHandler(Display*, XErrorEvent* error) {
    ++hostErrors.count;
    hostErrors.lastResource = error->resourceid;
    return 0;
}

int LaterHandler(Display*, XErrorEvent*) {
    return 0;
}

// An error on the host's own connection: a window destroyed twice.
XID CauseHostError(Display* x) {
    const Window window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(x, window);
    XDestroyWindow(x, window);
    XSync(x, False);
    return window;
}

class XErrorHandlerTest : public EngineTest, public ::testing::WithParamInterface<int> {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        x_ = XOpenDisplay(nullptr);
        ASSERT_NE(x_, nullptr);
        hostErrors = HostErrors{};
        original_ = XSetErrorHandler(HostHandler);
    }
    void TearDown() override {
        EngineTest::TearDown();
        XSetErrorHandler(original_);
        if (x_)
            XCloseDisplay(x_);
    }
    Display* x_ = nullptr;
    XErrorHandler original_ = nullptr;
};

// The engine's errors (its windows gone with the host's, in either renderer)
// stay with the engine; the host's own errors reach the host's handler, which
// is the process's handler again once the engine has finished.
TEST_P(XErrorHandlerTest, PassesOnErrorsNotTheEnginesAndGivesTheHandlerBack) {
    const int sign = GetParam();
    auto window = std::make_unique<TestWindow>(200, 150);
    ASSERT_EQ(nqDisplayOpen(sign * 200, sign * 150, 32, 0, window->Id()), 1);
    const nq_handle camera = nqCameraNode(0);
    ASSERT_NE(AddCube(dir, Argb(255, 255, 255, 255)), 0);
    DrawFrame(camera, Argb(255, 0, 0, 255));

    const XID bad = CauseHostError(x_);
    EXPECT_EQ(hostErrors.count, 1);
    EXPECT_EQ(hostErrors.lastResource, bad);

    window.reset();
    for (int frame = 0; frame < 3; ++frame)
        DrawFrame(camera, Argb(255, 0, 0, 255));
    nqDisplayResize(300, 200);
    nqMousePosition(10, 10);
    nqMouseX();
    ASSERT_EQ(nqLibFinish(), 1);
    EXPECT_EQ(hostErrors.count, 1);

    EXPECT_EQ(XSetErrorHandler(HostHandler), &HostHandler);
    ASSERT_EQ(nqLibInit(), 1);
}

// A handler the host puts in front of the engine's after the display opened
// is left in place when the engine finishes.
TEST_P(XErrorHandlerTest, LeavesAHandlerPutInFrontOfItsOwn) {
    TestWindow window(200, 150);
    ASSERT_EQ(nqDisplayOpen(GetParam() * 200, GetParam() * 150, 32, 0, window.Id()), 1);
    XSetErrorHandler(LaterHandler);
    ASSERT_EQ(nqLibFinish(), 1);
    EXPECT_EQ(XSetErrorHandler(HostHandler), &LaterHandler);
    ASSERT_EQ(nqLibInit(), 1);
}

INSTANTIATE_TEST_SUITE_P(Renderers, XErrorHandlerTest, ::testing::Values(1, -1),
                         [](const ::testing::TestParamInfo<int>& instance) {
                             return std::string(instance.param > 0 ? "OpenGL" : "Software");
                         });

} // namespace
} // namespace nqtest
