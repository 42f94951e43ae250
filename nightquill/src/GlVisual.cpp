/*
 * Works out which visual glXChooseFBConfig would pick, using one raw GLXGetFBConfigs request
 * instead of GLX's client library. ServerConfigs sends that request under the display lock and
 * returns the server's attribute and value pairs. ServerGlVisual turns each run of pairs into a
 * Config with Set and keeps those that Matches against the Config that Wanted builds from the
 * caller's attribute list. It then stable-sorts the survivors with Before and returns the first
 * one's visual. GlConfigAttributes builds the attribute list callers pass in.
 */
#include "GlVisual.h"

// Xlib's request macros, for the one GLX request sent without GLX's client
// library (which would set the GL driver up on the connection). The
// protocol's structures need Xlib's internal types first.
#include <X11/Xlibint.h>

#include <GL/glx.h>
#include <GL/glxproto.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#ifndef GLX_VISUAL_SELECT_GROUP_SGIX
// Defined here when glx.h lacks it, so that Set and Before can still read a server's visual select
// group.
#define GLX_VISUAL_SELECT_GROUP_SGIX 0x8028
#endif

namespace nq::display {
namespace {

// GLX_DONT_CARE as an int, the type of every Config field, so wanted values can be compared with
// it directly.
constexpr int kDontCare = static_cast<int>(GLX_DONT_CARE);

// The properties of a configuration that choosing one looks at.
struct Config {
    int visualSelectGroup = 0;
    int visualId = 0;
    int visualType = kDontCare;
    int caveat = GLX_NONE;
    int renderType = 0;
    int drawableType = GLX_WINDOW_BIT | GLX_PIXMAP_BIT | GLX_PBUFFER_BIT;
    int xRenderable = kDontCare;
    int bufferSize = 0;
    int level = 0;
    int doublebuffer = 0;
    int stereo = 0;
    int auxBuffers = 0;
    int red = 0, green = 0, blue = 0, alpha = 0;
    int depth = 0, stencil = 0;
    int accumRed = 0, accumGreen = 0, accumBlue = 0, accumAlpha = 0;
    int sampleBuffers = 0, samples = 0;
    int transparentType = GLX_NONE;
    int maxPbufferWidth = 0, maxPbufferHeight = 0, maxPbufferPixels = 0;
};

// Sets the property an attribute names; others are not looked at.
void Set(Config& c, int attribute, int value) {
    // Unknown attributes are dropped, so extra attributes from the server or the caller affect
    // neither matching nor order. A later pair for the same attribute overwrites an earlier one.
    switch (attribute) {
    case GLX_VISUAL_SELECT_GROUP_SGIX:
        c.visualSelectGroup = value;
        break;
    case GLX_VISUAL_ID:
        c.visualId = value;
        break;
    case GLX_X_VISUAL_TYPE:
        c.visualType = value;
        break;
    case GLX_CONFIG_CAVEAT:
        c.caveat = value;
        break;
    case GLX_RENDER_TYPE:
        c.renderType = value;
        break;
    case GLX_DRAWABLE_TYPE:
        c.drawableType = value;
        break;
    case GLX_X_RENDERABLE:
        c.xRenderable = value;
        break;
    case GLX_BUFFER_SIZE:
        c.bufferSize = value;
        break;
    case GLX_LEVEL:
        c.level = value;
        break;
    case GLX_DOUBLEBUFFER:
        c.doublebuffer = value;
        break;
    case GLX_STEREO:
        c.stereo = value;
        break;
    case GLX_AUX_BUFFERS:
        c.auxBuffers = value;
        break;
    case GLX_RED_SIZE:
        c.red = value;
        break;
    case GLX_GREEN_SIZE:
        c.green = value;
        break;
    case GLX_BLUE_SIZE:
        c.blue = value;
        break;
    case GLX_ALPHA_SIZE:
        c.alpha = value;
        break;
    case GLX_DEPTH_SIZE:
        c.depth = value;
        break;
    case GLX_STENCIL_SIZE:
        c.stencil = value;
        break;
    case GLX_ACCUM_RED_SIZE:
        c.accumRed = value;
        break;
    case GLX_ACCUM_GREEN_SIZE:
        c.accumGreen = value;
        break;
    case GLX_ACCUM_BLUE_SIZE:
        c.accumBlue = value;
        break;
    case GLX_ACCUM_ALPHA_SIZE:
        c.accumAlpha = value;
        break;
    case GLX_SAMPLE_BUFFERS:
        c.sampleBuffers = value;
        break;
    case GLX_SAMPLES:
        c.samples = value;
        break;
    case GLX_TRANSPARENT_TYPE:
        c.transparentType = value;
        break;
    case GLX_MAX_PBUFFER_WIDTH:
        c.maxPbufferWidth = value;
        break;
    case GLX_MAX_PBUFFER_HEIGHT:
        c.maxPbufferHeight = value;
        break;
    case GLX_MAX_PBUFFER_PIXELS:
        c.maxPbufferPixels = value;
        break;
    default:
        break;
    }
}

// What is asked for: glXChooseFBConfig's defaults, then the attributes.
Config Wanted(const int* attributes) {
    // Starts from Config's defaults and overrides the ones glXChooseFBConfig uses when an
    // attribute is not given.
    Config w;
    w.visualId = kDontCare;
    w.caveat = kDontCare;
    w.renderType = GLX_RGBA_BIT;
    w.drawableType = GLX_WINDOW_BIT;
    w.doublebuffer = kDontCare;
    // The list must end with None, read at an even position; the loop steps two ints at a time and
    // stops only there.
    for (const int* a = attributes; *a != None; a += 2)
        Set(w, a[0], a[1]);
    return w;
}

bool Matches(const Config& w, const Config& c) {
    // Equal, unless the wanted value is GLX_DONT_CARE.
    const auto exactUnlessAny = [](int want, int have) {
        return want == kDontCare || want == have;
    };
    // Minimum sizes: a wanted red of 4 accepts a configuration with 8 but not one with 3. A wanted
    // 0 accepts any size.
    const auto atLeast = [](int want, int have) { return want == kDontCare || want <= have; };
    // Every wanted bit must be present: wanting GLX_WINDOW_BIT accepts a configuration with
    // GLX_WINDOW_BIT | GLX_PIXMAP_BIT.
    const auto allBits = [](int want, int have) { return (want & ~have) == 0; };
    // Level has no don't-care case and must be equal. When the wanted transparent type is GLX_NONE
    // (the default), a configuration passes only if it reports none.
    return exactUnlessAny(w.doublebuffer, c.doublebuffer) &&
           exactUnlessAny(w.visualType, c.visualType) && exactUnlessAny(w.caveat, c.caveat) &&
           exactUnlessAny(w.xRenderable, c.xRenderable) && atLeast(w.bufferSize, c.bufferSize) &&
           atLeast(w.auxBuffers, c.auxBuffers) && atLeast(w.red, c.red) &&
           atLeast(w.green, c.green) && atLeast(w.blue, c.blue) && atLeast(w.alpha, c.alpha) &&
           atLeast(w.depth, c.depth) && atLeast(w.stencil, c.stencil) &&
           atLeast(w.accumRed, c.accumRed) && atLeast(w.accumGreen, c.accumGreen) &&
           atLeast(w.accumBlue, c.accumBlue) && atLeast(w.accumAlpha, c.accumAlpha) &&
           atLeast(w.sampleBuffers, c.sampleBuffers) && atLeast(w.samples, c.samples) &&
           exactUnlessAny(w.stereo, c.stereo) && w.level == c.level &&
           allBits(w.drawableType, c.drawableType) && allBits(w.renderType, c.renderType) &&
           // A transparent type of 0 from a server means none.
           (w.transparentType != GLX_NONE || c.transparentType == GLX_NONE ||
            c.transparentType == 0);
}

// Whether `a` comes before `b` in glXChooseFBConfig's order.
bool Before(const Config& a, const Config& b) {
    // Each entry is negative when a ranks first, positive when b does, and 0 on a tie. This lambda
    // puts the smaller value first.
    const auto smaller = [](int x, int y) { return x - y; };
    // Larger first, but a size of zero before any other.
    const auto largerOrZero = [](int x, int y) {
        // For example, red 0 against 8 gives -1, so the zero comes first. Red 8 against 5 gives 5
        // - 8 = -3, so the larger comes first.
        return x == y ? 0 : x == 0 ? -1 : y == 0 ? 1 : y - x;
    };
    const int order[] = {
        smaller(a.visualSelectGroup, b.visualSelectGroup),
        smaller(a.caveat, b.caveat),
        largerOrZero(a.red, b.red),
        largerOrZero(a.green, b.green),
        largerOrZero(a.blue, b.blue),
        largerOrZero(a.alpha, b.alpha),
        smaller(a.bufferSize, b.bufferSize),
        a.doublebuffer != b.doublebuffer ? (!a.doublebuffer ? -1 : 1) : 0, // single first
        smaller(a.auxBuffers, b.auxBuffers),
        smaller(a.sampleBuffers, b.sampleBuffers),
        smaller(a.samples, b.samples),
        largerOrZero(a.depth, b.depth),
        smaller(a.stencil, b.stencil),
        largerOrZero(a.accumRed, b.accumRed),
        largerOrZero(a.accumGreen, b.accumGreen),
        largerOrZero(a.accumBlue, b.accumBlue),
        largerOrZero(a.accumAlpha, b.accumAlpha),
        smaller(a.visualType, b.visualType),
        smaller(b.maxPbufferWidth, a.maxPbufferWidth),
        smaller(b.maxPbufferHeight, a.maxPbufferHeight),
        smaller(b.maxPbufferPixels, a.maxPbufferPixels),
    };
    // The first differing entry decides. Full ties return false, which keeps this a strict
    // ordering for stable_sort.
    for (const int o : order)
        if (o != 0)
            return o < 0;
    return false;
}

// The server's configurations of `screen` as attribute and value pairs, one
// run of `attributes` pairs each; empty when it has none or no GLX 1.3.
std::vector<std::uint32_t> ServerConfigs(Display* x, int screen, std::uint32_t& attributes) {
    int opcode = 0, firstEvent = 0, firstError = 0;
    // Only the extension's major opcode is needed, to address the request. Without the extension
    // nothing is sent.
    if (!XQueryExtension(x, "GLX", &opcode, &firstEvent, &firstError))
        return {};
    std::vector<std::uint32_t> pairs;
    // Xlib's GetReq, LockDisplay and SyncHandle macros refer to a variable called dpy.
    Display* const dpy = x; // the name Xlib's request macros use
    LockDisplay(dpy);
    xGLXGetFBConfigsReq* request = nullptr;
    GetReq(GLXGetFBConfigs, request);
    request->reqType = static_cast<CARD8>(opcode);
    request->glxCode = X_GLXGetFBConfigs;
    request->screen = static_cast<CARD32>(screen);
    xGLXGetFBConfigsReply reply{};
    // The request is sent under the display lock and answered in place. When the reply fails,
    // pairs stays empty.
    if (_XReply(dpy, reinterpret_cast<xReply*>(&reply), 0, False)) {
        // Computed in 64 bits so that the product cannot wrap before it is compared with the
        // reply's length.
        const std::uint64_t words = std::uint64_t(reply.numFBConfigs) * reply.numAttribs * 2;
        // The data is read only when its size agrees with the counts and stays under 2^20 words (4
        // MiB). Otherwise it is discarded, so the connection stays in step with the stream.
        if (words == reply.length && words <= (1u << 20)) {
            pairs.resize(words);
            _XRead(dpy, reinterpret_cast<char*>(pairs.data()), static_cast<long>(words * 4));
            attributes = reply.numAttribs;
        } else {
            _XEatDataWords(dpy, reply.length);
        }
    }
    UnlockDisplay(dpy);
    SyncHandle();
    return pairs;
}

} // namespace

// Asks for at least 4 bits per colour. An alpha or stencil size of 0, like zero sample buffers,
// accepts any size under Matches, and Before then ranks the smaller or zero sizes first.
std::vector<int> GlConfigAttributes(bool alpha, int depthBits, bool doublebuffer, bool stencil,
                                    bool stereo) {
    // clang-format off
    return {
        GLX_RENDER_TYPE, GLX_RGBA_BIT,
        GLX_RED_SIZE, 4,
        GLX_GREEN_SIZE, 4,
        GLX_BLUE_SIZE, 4,
        GLX_ALPHA_SIZE, alpha ? 1 : 0,
        GLX_DEPTH_SIZE, depthBits,
        GLX_DOUBLEBUFFER, doublebuffer ? True : False,
        GLX_STENCIL_SIZE, stencil ? 1 : 0,
        GLX_SAMPLE_BUFFERS, 0,
        GLX_SAMPLES, 0,
        GLX_STEREO, stereo ? True : False,
        None};
    // clang-format on
}

// Relies on ServerConfigs returning a whole number of runs of 2 * perConfig values.
VisualID ServerGlVisual(Display* x, int screen, const int* attributes) {
    std::uint32_t perConfig = 0;
    const std::vector<std::uint32_t> pairs = ServerConfigs(x, screen, perConfig);
    if (pairs.empty() || perConfig == 0)
        return 0;
    const Config wanted = Wanted(attributes);
    std::vector<Config> matching;
    for (std::size_t at = 0; at < pairs.size(); at += 2 * std::size_t(perConfig)) {
        // Each run starts from Config's defaults, so an attribute the server omits keeps its
        // default value.
        Config c;
        for (std::size_t i = at; i < at + 2 * std::size_t(perConfig); i += 2)
            Set(c, static_cast<int>(pairs[i]), static_cast<int>(pairs[i + 1]));
        // A visual id of 0 marks a configuration with no X visual; those are skipped, since the
        // visual is what is returned.
        if (c.visualId != 0 && Matches(wanted, c))
            matching.push_back(c);
    }
    if (matching.empty())
        return 0;
    // Configurations that rank alike keep the server's order.
    std::stable_sort(matching.begin(), matching.end(), Before);
    return static_cast<VisualID>(matching.front().visualId);
}

} // namespace nq::display
