// Frames: ambient light, clearing, drawing through a camera, presenting.
#include "Context.h"
#include "Display.h"
#include "Engine.h"
#include "FrameState.h"
#include "Loader.h"
#include "Nodes.h"
#include "Offscreen.h"
#include "Ops.h"
#include "VertexGlow.h"

int nq::nqSceneAmbient(nq_color color) {
    auto* scene = nq::Scene();
    if (!scene)
        return 0;
    scene->setAmbientLight(irr::video::SColorf(irr::video::SColor(static_cast<irr::u32>(color))));
    return 1;
}

// Bit 0 of flags clears the colour buffer to the background, bit 1 the depth
// buffer.
//
// A frame that would show the picture already on the screen is not drawn:
// nqSceneBegin only notes the frame, the first nqSceneRender compares what the
// picture depends on with the last frame presented (FrameState.h) and starts
// drawing only when something differs, and nqSceneEnd presents only what was
// drawn. An idle preview then costs a comparison per frame, not a render.
//
// A step of the host that took a large answer from the loaders (a 4096 x 4096
// picture made into a texture, a mesh of a million triangles built, each tens
// of milliseconds) leaves its new picture to the next frame, a tick of the
// host's loop later: the screen shows the last picture once more, and the
// work of that step and the first frame of what it brought are not done in
// one pass of the host's loop, which goes on answering between them. The
// frame after such a frame is always drawn.
namespace {

// How thick the fog of fogged materials is, per world unit (exponential).
constexpr float kFogDensity = 0.15f;

using Frame = nq::FrameInProgress;

// The frame between nqSceneBegin and nqSceneEnd.
Frame& Current() {
    return nq::Engine().frame;
}

// Frames go to the windowless device before a display opens, and nowhere
// once the display's window is gone; an offscreen display has no window to lose.
bool MayDraw() {
    return !nq::DisplayIsOpen() || nq::display::CanDraw() || nq::offscreen::Device();
}

// Ends the frame the driver has drawn and shows it. An offscreen display's
// frame stays in its buffer to be read back, so its device, made for a
// terminal, is never asked to present it.
bool EndFrame(irr::video::IVideoDriver* driver) {
    if (!nq::display::Device() && nq::offscreen::Device())
        return true;
    return nq::display::EndFrame(driver);
}

bool BeginDrawing() {
    Frame& current = Current();
    current.drawing = true;
    return nq::display::BeginFrame(nq::Driver(), (current.flags & 1) != 0, (current.flags & 2) != 0,
                                   current.background);
}

void Draw(irr::scene::ICameraSceneNode* camera) {
    nq::Scene()->setActiveCamera(camera);
    nq::AimCamera(camera);
    nq::Scene()->drawAll();
}

} // namespace

int nq::nqSceneBegin(int flags, nq_color background) {
    auto* device = nq::Device();
    if (!device)
        return 0;
    if (nq::DisplayIsOpen())
        nq::display::Poll();
    if (!MayDraw())
        return 0;
    Frame& current = Current();
    if (current.drawing) // a frame begun and never ended
        EndFrame(nq::Driver());
    device->getTimer()->tick();
    const irr::video::SColor colour(static_cast<irr::u32>(background));
    nq::NoteBackground(colour);
    auto* driver = device->getVideoDriver();
    // Materials with the fog flag fade towards the background with distance:
    // at a few units away a mesh is visibly veiled, far away it is gone.
    driver->setFog(colour, irr::video::EFT_FOG_EXP, 0.0f, 0.0f, kFogDensity, true, false);
    nq::display::SetBackground(colour.getRed(), colour.getGreen(), colour.getBlue());
    current = Frame{};
    current.open = true;
    current.flags = flags;
    current.background = colour;
    return 1;
}

// Draws the scene through the camera, which becomes the active one; its
// aspect ratio follows the current drawing surface.
int nq::nqSceneRender(nq_handle camera) {
    auto* node = nq::FindNode(camera);
    if (!node || node->getType() != irr::scene::ESNT_CAMERA || !MayDraw())
        return 0;
    auto* cam = static_cast<irr::scene::ICameraSceneNode*>(node);
    Frame& current = Current();
    auto* driver = nq::Driver();
    const irr::core::rect<irr::s32> viewport = driver->getViewPort();
    if (viewport.getWidth() > 0 && viewport.getHeight() > 0)
        cam->setAspectRatio(static_cast<float>(viewport.getWidth()) /
                            static_cast<float>(viewport.getHeight()));
    if (!current.open) { // outside a frame: draw into whatever the driver holds
        Draw(cam);
        return 1;
    }
    ++current.renders;
    if (!current.drawing) {
        if (current.renders == 1 && !current.skipped) {
            nq::AimCamera(cam);
            bool& deferred = nq::Engine().frameDeferred;
            const bool same = nq::frame::SameAsLast(cam, current.flags, current.background);
            if (same || (nq::loader::StepTookLarge() && !deferred && nq::DisplayIsOpen())) {
                deferred = !same;
                current.skipped = true;
                current.firstCamera = cam;
                return 1;
            }
            deferred = false;
            BeginDrawing();
        } else {
            // A second camera in a frame whose first one was left undrawn:
            // the frame is drawn after all, the first camera's part first.
            BeginDrawing();
            if (current.firstCamera)
                Draw(current.firstCamera);
        }
    }
    Draw(cam);
    return 1;
}

int nq::nqSceneEnd(void) {
    Frame& current = Current();
    auto* driver = nq::Driver();
    if (!driver || !MayDraw()) {
        current = Frame{};
        return 0;
    }
    if (current.open && !current.drawing) {
        if (current.skipped)
            return (current = Frame{}, 1);
        // A frame of the background alone.
        if (nq::frame::SameAsLast(nullptr, current.flags, current.background))
            return (current = Frame{}, 1);
        BeginDrawing();
    }
    const bool single = current.open && current.renders <= 1;
    const bool ended = EndFrame(driver);
    current = Frame{};
    if (single && ended)
        nq::frame::Presented();
    else
        nq::frame::Forget();
    return ended ? 1 : 0;
}
