// The visual the engine works out from the X server's list of frame buffer
// configurations, against GLX's own choice on the same server.
#include <gtest/gtest.h>

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <string>
#include <vector>

#include "GlVisual.h"

namespace {

using nq::display::GlConfigAttributes;
using nq::display::ServerGlVisual;

struct CloseDisplay {
    void operator()(Display* x) const { XCloseDisplay(x); }
};

VisualID GlxChoice(Display* x, const std::vector<int>& attributes) {
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(x, DefaultScreen(x), attributes.data(), &count);
    if (!configs || count <= 0)
        return 0;
    XVisualInfo* info = glXGetVisualFromFBConfig(x, configs[0]);
    const VisualID id = info ? info->visualid : 0;
    XFree(info);
    XFree(configs);
    return id;
}

// For the renderer's own parameters and for others that pick other
// configurations: alpha, no depth buffer, single buffering, stencil.
TEST(GlVisual, TheServersListGivesTheVisualGlxChooses) {
    const std::unique_ptr<Display, CloseDisplay> x(XOpenDisplay(nullptr));
    ASSERT_TRUE(x);
    const struct {
        bool alpha;
        int depth;
        bool doublebuffer, stencil;
    } cases[] = {{false, 24, true, false},  {true, 24, true, false}, {false, 0, true, false},
                 {false, 16, false, false}, {true, 24, true, true},  {false, 32, true, false}};
    // Worked out first, before GLX is set up on the connection.
    std::vector<VisualID> worked;
    for (const auto& c : cases)
        worked.push_back(ServerGlVisual(
            x.get(), DefaultScreen(x.get()),
            GlConfigAttributes(c.alpha, c.depth, c.doublebuffer, c.stencil, false).data()));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE("alpha " + std::to_string(c.alpha) + ", depth " + std::to_string(c.depth) +
                     ", double " + std::to_string(c.doublebuffer) + ", stencil " +
                     std::to_string(c.stencil));
        const VisualID chosen = GlxChoice(
            x.get(), GlConfigAttributes(c.alpha, c.depth, c.doublebuffer, c.stencil, false));
        EXPECT_EQ(worked[i], chosen);
        if (i == 0) {
            EXPECT_NE(chosen, 0u); // the renderer's own has a visual on this server
        }
    }
}

} // namespace
