// Frames: ambient light, clearing, drawing through a camera, presenting.
#include "Display.h"
#include "Engine.h"
#include "Ops.h"
#include "Nodes.h"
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
namespace {

// How thick the fog of fogged materials is, per world unit (exponential).
constexpr float kFogDensity = 0.15f;

// Frames go to the windowless device before a display opens, and nowhere
// once the display's window is gone.
bool MayDraw() {
    return !nq::DisplayIsOpen() || nq::display::CanDraw();
}

} // namespace

int nq::nqSceneBegin(int flags, nq_color background) {
    auto* device = nq::Device();
    if (!device || !MayDraw())
        return 0;
    device->getTimer()->tick();
    const irr::video::SColor colour(static_cast<irr::u32>(background));
    nq::NoteBackground(colour);
    auto* driver = device->getVideoDriver();
    // Materials with the fog flag fade towards the background with distance:
    // at a few units away a mesh is visibly veiled, far away it is gone.
    driver->setFog(colour, irr::video::EFT_FOG_EXP, 0.0f, 0.0f, kFogDensity, true, false);
    return driver->beginScene((flags & 1) != 0, (flags & 2) != 0, colour) ? 1 : 0;
}

// Draws the scene through the camera, which becomes the active one; its
// aspect ratio follows the current drawing surface.
int nq::nqSceneRender(nq_handle camera) {
    auto* node = nq::FindNode(camera);
    if (!node || node->getType() != irr::scene::ESNT_CAMERA || !MayDraw())
        return 0;
    auto* cam = static_cast<irr::scene::ICameraSceneNode*>(node);
    auto* scene = nq::Scene();
    auto* driver = nq::Driver();
    const irr::core::rect<irr::s32> viewport = driver->getViewPort();
    if (viewport.getWidth() > 0 && viewport.getHeight() > 0)
        cam->setAspectRatio(static_cast<float>(viewport.getWidth()) / viewport.getHeight());
    scene->setActiveCamera(cam);
    nq::AimCamera(cam);
    scene->drawAll();
    return 1;
}

int nq::nqSceneEnd(void) {
    auto* driver = nq::Driver();
    if (!driver || !MayDraw())
        return 0;
    const bool ended = driver->endScene();
    nq::display::Present();
    return ended ? 1 : 0;
}
