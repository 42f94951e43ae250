// Frames: ambient light, clearing, drawing through a camera, presenting.
#include "Display.h"
#include "Engine.h"
#include "Export.h"
#include "Nodes.h"

int nqSceneAmbient(nq_color color) {
    auto* scene = nq::Scene();
    if (!scene)
        return 0;
    scene->setAmbientLight(irr::video::SColorf(irr::video::SColor(static_cast<irr::u32>(color))));
    return 1;
}

// Bit 0 of flags clears the colour buffer to the background, bit 1 the depth
// buffer.
namespace {

// Frames go to the windowless device before a display opens, and nowhere
// once the display's window is gone.
bool MayDraw() {
    return !nq::DisplayIsOpen() || nq::display::CanDraw();
}

} // namespace

int nqSceneBegin(int flags, nq_color background) {
    auto* device = nq::Device();
    if (!device || !MayDraw())
        return 0;
    device->getTimer()->tick();
    return device->getVideoDriver()->beginScene(
               (flags & 1) != 0, (flags & 2) != 0,
               irr::video::SColor(static_cast<irr::u32>(background)))
               ? 1
               : 0;
}

// Draws the scene through the camera, which becomes the active one; its
// aspect ratio follows the current drawing surface.
int nqSceneRender(nq_handle camera) {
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

int nqSceneEnd(void) {
    auto* driver = nq::Driver();
    if (!driver || !MayDraw())
        return 0;
    const bool ended = driver->endScene();
    nq::display::Present();
    return ended ? 1 : 0;
}
