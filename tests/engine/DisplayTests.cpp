// The display in each renderer: a lit mesh drawn into a real X window over
// the background colour, following the display's size as it grows and
// shrinks.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include <unistd.h>

#include "EngineTestSupport.h"
#include "TestWindow.h"

namespace nqtest {
namespace {

const Rgb hostColour{255, 0, 255}; // the test window's own background
const nq_color blue = Argb(255, 0, 0, 255);
const Rgb blueRgb{0, 0, 255};
const nq_color green = Argb(255, 0, 255, 0);
const Rgb greenRgb{0, 255, 0};

struct RendererCase {
    const char* name;
    int sign;  // -1: negative sizes, the software renderer
    int flags; // NQ_DRIVER_OPENGL or 0
    // Whether lit vertices take their vertex colour: OpenGL's colour
    // material does; Burning's Video lights with the material's colours only
    // (white here).
    bool litVertexColours;
};

std::ostream& operator<<(std::ostream& out, const RendererCase& c) {
    return out << c.name;
}

class RendererTest : public EngineTest, public ::testing::WithParamInterface<RendererCase> {
  protected:
    // The editor's sequence: camera with a light, mesh coloured, node made,
    // mesh freed; the camera 4 units in front of the cube.
    void BuildScene() {
        camera = nqCameraNode(0);
        ASSERT_NE(camera, 0);
        ASSERT_NE(nqLightNode(camera), 0);
        ASSERT_NE(AddCube(dir, Argb(128, 255, 64, 64)), 0);
        nqSceneAmbient(Argb(255, 0, 0, 0));
        nqNodePosition(camera, 0, 0, 0);
        nqNodeMove(camera, 0, 0, -4);
    }
    // Two frames at the display's size, over two backgrounds: the first frame
    // at a new size and the ones after it reach the window by different ways.
    void FramesAt(TestWindow& window, int width, int height) {
        DrawFrame(camera, blue);
        ExpectPicture(window, width, height, blueRgb);
        DrawFrame(camera, green);
        ExpectPicture(window, width, height, greenRgb);
    }
    // The lit cube is in the middle, the background in the corners, and the
    // host window's own colour beyond the display.
    void ExpectPicture(TestWindow& window, int width, int height, Rgb background) {
        SCOPED_TRACE(::testing::Message() << width << " x " << height << " over " << background);
        EXPECT_EQ(window.Pixel(1, 1), background);
        EXPECT_EQ(window.Pixel(width - 2, height - 2), background);
        const Rgb centre = window.Pixel(width / 2, height / 2);
        EXPECT_GT(centre.r, 100) << centre; // lit, and not the background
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
    FramesAt(window, 320, 240);

    ASSERT_EQ(nqDisplayResize(640, 480), 1);
    FramesAt(window, 640, 480);

    // Odd sizes: the software renderer's buffers are a row and a column larger.
    ASSERT_EQ(nqDisplayResize(201, 151), 1);
    FramesAt(window, 201, 151);
}

INSTANTIATE_TEST_SUITE_P(Renderers, RendererTest,
                         ::testing::Values(RendererCase{"OpenGL", 1, NQ_DRIVER_OPENGL, true},
                                           RendererCase{"Software", -1, 0, false},
                                           RendererCase{"Default", 1, 0, true}),
                         [](const auto& instance) { return std::string(instance.param.name); });

// The lit cube of RendererTest, for a display of any kind.
nq_handle BuildLitCube(const std::filesystem::path& dir) {
    const nq_handle camera = nqCameraNode(0);
    nqLightNode(camera);
    AddCube(dir, Argb(128, 255, 64, 64));
    nqSceneAmbient(Argb(255, 0, 0, 0));
    nqNodeMove(camera, 0, 0, -4);
    return camera;
}

// One frame over the background, as the offscreen display draws it.
Image OffscreenFrame(nq_handle camera, nq_color background, int width, int height) {
    DrawFrame(camera, background);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    Image image;
    if (nqDisplayPixels(pixels.data(), width, height) != 1)
        return image;
    image.width = width;
    image.height = height;
    for (const std::uint32_t p : pixels)
        image.pixels.push_back({int(p >> 16 & 0xff), int(p >> 8 & 0xff), int(p & 0xff)});
    return image;
}

// The software display shows every pixel the renderer draws and nothing
// else, at every size it takes: the picture in the window is the one the
// offscreen display draws of the same scene at that size, on the first frame
// at a size and the frames after it, with no row or column left of a frame at
// another size or over another background.
TEST_F(EngineTest, SoftwareDisplayShowsTheWholeFrameAtEverySize) {
    struct Size {
        int width, height;
    };
    const Size sizes[] = {{320, 240}, {641, 481}, {201, 151}, {200, 151}, {321, 240}, {320, 240}};
    const nq_color backgrounds[] = {green, blue};
    std::vector<Image> expected; // per size, per background
    for (const Size& size : sizes) {
        ASSERT_EQ(nqDisplayOffscreen(size.width, size.height, 0), 1);
        const nq_handle camera = BuildLitCube(dir);
        for (const nq_color background : backgrounds) {
            expected.push_back(OffscreenFrame(camera, background, size.width, size.height));
            ASSERT_FALSE(expected.back().Empty());
            ASSERT_NE(expected.back().Centre(), expected.back().At(0, 0)); // the cube is there
        }
        nqLibFinish();
        ASSERT_EQ(nqLibInit(), 1);
    }
    TestWindow window(700, 520);
    ASSERT_TRUE(window.Ok());
    ASSERT_EQ(nqDisplayOpen(-sizes[0].width, -sizes[0].height, 32, 0, window.Id()), 1);
    const nq_handle camera = BuildLitCube(dir);
    std::size_t next = 0;
    for (const Size& size : sizes) {
        ASSERT_EQ(nqDisplayResize(size.width, size.height), 1);
        for (const nq_color background : backgrounds) {
            SCOPED_TRACE(::testing::Message() << size.width << " x " << size.height << " over "
                                              << std::hex << background);
            DrawFrame(camera, background);
            const Image shown = window.Picture(size.width + 1, size.height + 1);
            const Image& drawn = expected[next++];
            ASSERT_EQ(shown.width, size.width + 1);
            int differing = 0;
            for (int y = 0; y < size.height; ++y)
                for (int x = 0; x < size.width; ++x)
                    differing += shown.At(x, y) == drawn.At(x, y) ? 0 : 1;
            EXPECT_EQ(differing, 0);
            // Beyond the display, the host window's own colour.
            EXPECT_EQ(shown.At(size.width, size.height / 2), hostColour);
            EXPECT_EQ(shown.At(size.width / 2, size.height), hostColour);
        }
    }
}

TEST_F(EngineTest, DisplayOpensOnceAndOnlyInAUsableWindow) {
    TestWindow window(400, 300);
    ASSERT_TRUE(window.Ok());
    EXPECT_EQ(nqDisplayOpen(320, 240, 32, 0, 0), 0);
    EXPECT_EQ(nqDisplayOpen(320, 240, 32, 0, 0x1ffffff0), 0); // no such window
    EXPECT_EQ(nqDisplayOpen(-320, -240, 32, 0, 0x1ffffff0), 0);
    EXPECT_EQ(nqDisplayOpen(100000, 240, 32, 0, window.Id()), 0);
    ASSERT_EQ(nqDisplayOpen(320, 240, 32, 0, window.Id()), 1);
    EXPECT_EQ(nqDisplayOpen(320, 240, 32, 0, window.Id()), 0);
    EXPECT_EQ(nqDisplayResize(0, 240), 0);
    EXPECT_EQ(nqDisplayResize(-5, -5), 0);
    EXPECT_EQ(nqDisplayResize(100000, 100), 0);
}

TEST_F(EngineTest, PointerIsReadAndMovedInDisplayPixels) {
    TestWindow window(400, 300);
    ASSERT_EQ(nqDisplayOpen(320, 240, 32, 0, window.Id()), 1);
    for (const auto& point : {std::pair{50, 60}, std::pair{319, 239}, std::pair{0, 0}}) {
        const int x = point.first, y = point.second; // named: the lambda below uses them
        ASSERT_EQ(nqMousePosition(x, y), 1);
        EXPECT_EQ(nqMouseX(), x);
        EXPECT_EQ(nqMouseY(), y);
        // The move is not waited for: another connection sees it a moment later.
        int hostX = -1, hostY = -1;
        PollUntil([&] { return window.Pointer(hostX, hostY) && hostX == x && hostY == y; });
        EXPECT_EQ(hostX, x); // the display sits at the host window's origin
        EXPECT_EQ(hostY, y);
    }
}

// The editor frees its window before it finishes the engine: drawing,
// resizing and finishing after the host window has gone do no harm.
TEST_F(EngineTest, HostWindowGoingFirstDoesNoHarm) {
    for (const int sign : {1, -1}) {
        SCOPED_TRACE(sign);
        auto window = std::make_unique<TestWindow>(200, 150);
        ASSERT_EQ(nqDisplayOpen(sign * 200, sign * 150, 32, 0, window->Id()), 1);
        const nq_handle camera = nqCameraNode(0);
        ASSERT_NE(AddCube(dir, Argb(255, 255, 255, 255)), 0);
        DrawFrame(camera, blue);
        window.reset();
        DrawFrame(camera, blue);
        nqDisplayResize(300, 200);
        DrawFrame(camera, blue);
        nqMousePosition(10, 10);
        nqMouseX();
        nqLibFinish();
        // Finished, the engine has no display and none of its objects.
        EXPECT_EQ(nqDisplayResize(200, 150), 0);
        EXPECT_EQ(nqSceneRender(camera), 0);
        // Started again, it draws into a new window.
        ASSERT_EQ(nqLibInit(), 1);
        TestWindow next(200, 150);
        ASSERT_EQ(nqDisplayOpen(sign * 200, sign * 150, 32, 0, next.Id()), 1);
        DrawFrame(nqCameraNode(0), blue);
        EXPECT_EQ(next.Pixel(100, 75), blueRgb);
        nqLibFinish();
        ASSERT_EQ(nqLibInit(), 1);
    }
}

// The engine starts again after finishing, as often as asked, and starting
// twice is harmless.
TEST_F(EngineTest, StartsAgainAfterFinishing) {
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(nqLibInit(), 1);
        TestWindow window(200, 150);
        ASSERT_EQ(nqDisplayOpen(200, 150, 32, 0, window.Id()), 1);
        const nq_handle camera = nqCameraNode(0);
        nqLightNode(camera);
        ASSERT_NE(AddCube(dir, Argb(255, 255, 255, 255)), 0);
        nqNodeMove(camera, 0, 0, -3);
        DrawFrame(camera, blue);
        EXPECT_EQ(window.Pixel(1, 1), blueRgb);
        EXPECT_NE(window.Pixel(100, 75), blueRgb);
        nqLibFinish();
        EXPECT_EQ(nqSceneRender(camera), 0);
        EXPECT_EQ(nqDisplayResize(300, 200), 0); // the display went with it
    }
}

int OpenDescriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

void Interrupted(int) {}

// A display is the host's guest: once it is gone no connection or file of it
// stays open, however often it opens, and while it is open the process's
// signal handlers and standard output stay the host's.
TEST_F(EngineTest, DisplayLeavesTheHostProcessAsItFoundIt) {
    for (const int sign : {1, -1}) {
        SCOPED_TRACE(sign > 0 ? "OpenGL" : "Software");
        struct sigaction mine {};
        mine.sa_handler = Interrupted;
        ASSERT_EQ(sigaction(SIGINT, &mine, nullptr), 0);
        std::fflush(stdout);
        const int savedOut = dup(STDOUT_FILENO);
        const std::filesystem::path captured = dir / "stdout.txt";
        std::FILE* out = std::fopen(captured.c_str(), "w");
        ASSERT_NE(out, nullptr);
        dup2(fileno(out), STDOUT_FILENO);
        std::fclose(out);
        int before = 0;
        for (int round = 0; round < 3; ++round) {
            if (round == 1) // what the libraries set up once per process is in place now
                before = OpenDescriptors();
            TestWindow window(200, 150);
            ASSERT_EQ(nqDisplayOpen(sign * 200, sign * 150, 32, 0, window.Id()), 1);
            const nq_handle camera = nqCameraNode(0);
            ASSERT_NE(AddCube(dir, Argb(255, 255, 255, 255)), 0);
            DrawFrame(camera, blue);
            EXPECT_EQ(window.Pixel(1, 1), blueRgb);
            struct sigaction now {};
            sigaction(SIGINT, nullptr, &now);
            EXPECT_EQ(now.sa_handler, &Interrupted);
            nqLibFinish();
            ASSERT_EQ(nqLibInit(), 1);
        }
        const int after = OpenDescriptors();
        std::fflush(stdout);
        dup2(savedOut, STDOUT_FILENO);
        close(savedOut);
        EXPECT_EQ(after, before);
        std::ifstream written(captured);
        std::stringstream text;
        text << written.rdbuf();
        EXPECT_EQ(text.str(), "");
        signal(SIGINT, SIG_DFL);
    }
}

} // namespace
} // namespace nqtest
