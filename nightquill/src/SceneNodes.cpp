// The camera and the light.
#include "Engine.h"
#include "Nodes.h"
#include "Ops.h"

// A camera looking along its own +Z axis, with a near plane close enough for
// small meshes and a far plane beyond any zoom the preview allows.
nq_handle nq::nqCameraNode(nq_handle parent) {
    auto* parentNode = nq::ParentNode(parent);
    if (!parentNode)
        return 0;
    auto* camera = nq::Scene()->addCameraSceneNode(parentNode, irr::core::vector3df(0, 0, 0),
                                                   irr::core::vector3df(0, 0, 1), -1, false);
    if (!camera)
        return 0;
    camera->setNearValue(0.05f);
    camera->setFarValue(20000.0f);
    nq::AimCamera(camera);
    return nq::AddNode(camera);
}

// A white directional light that follows its parent: made a child of the
// camera, it lights whatever the camera looks at, from wherever the camera
// is. It shines from above and to the left of the line of sight rather than
// along it, so that a lit surface shows its shape instead of a flat disc.
nq_handle nq::nqLightNode(nq_handle parent) {
    auto* parentNode = nq::ParentNode(parent);
    if (!parentNode)
        return 0;
    auto* light = nq::Scene()->addLightSceneNode(parentNode);
    if (!light)
        return 0;
    light->setLightType(irr::video::ELT_DIRECTIONAL);
    light->setRotation(irr::core::vector3df(15.0f, 15.0f, 0.0f));
    irr::video::SLight& data = light->getLightData();
    data.AmbientColor = irr::video::SColorf(0.0f, 0.0f, 0.0f, 1.0f);
    data.DiffuseColor = irr::video::SColorf(1.0f, 1.0f, 1.0f, 1.0f);
    data.SpecularColor = irr::video::SColorf(1.0f, 1.0f, 1.0f, 1.0f);
    return nq::AddNode(light);
}
