#include "SphereMap.h"

#include <cmath>

#include <irrlicht.h>

#include "Animators.h"

namespace nq {
namespace {

using irr::core::vector3df;

// The sphere-map texture coordinates of a reflected direction given in the
// camera's axes (x right, y up, z forward): the point of a photograph of a
// mirror ball, upright, that shows that direction. The middle of the picture
// is what lies behind the viewer, its rim what lies straight ahead.
irr::core::vector2df SphereMapCoordinates(const vector3df& r) {
    // Towards the viewer is +1 here, as the ball's own front.
    const float back = 1.0f - r.Z;
    const float m = 2.0f * std::sqrt(r.X * r.X + r.Y * r.Y + back * back);
    if (m < 1e-6f)
        return {0.5f, 0.0f}; // straight ahead: any point of the rim
    return {0.5f + r.X / m, 0.5f - r.Y / m};
}

class SphereMapper : public irr::scene::ISceneNodeAnimator {
  public:
    void animateNode(irr::scene::ISceneNode* node, irr::u32) override {
        if (node->getType() != irr::scene::ESNT_MESH)
            return;
        irr::scene::ICameraSceneNode* camera = node->getSceneManager()->getActiveCamera();
        irr::scene::IMesh* mesh = static_cast<irr::scene::IMeshSceneNode*>(node)->getMesh();
        if (!camera || !mesh)
            return;
        camera->updateAbsolutePosition();
        node->updateAbsolutePosition();
        const vector3df eye = camera->getAbsolutePosition();
        vector3df forward = camera->getTarget() - eye;
        forward.normalize();
        vector3df right = camera->getUpVector().crossProduct(forward);
        right.normalize();
        const vector3df up = forward.crossProduct(right);
        const irr::core::matrix4& world = node->getAbsoluteTransformation();

        for (irr::u32 b = 0; b < mesh->getMeshBufferCount(); ++b) {
            irr::scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
            if (buffer->getVertexType() != irr::video::EVT_2TCOORDS)
                continue;
            auto* vertices = static_cast<irr::video::S3DVertex2TCoords*>(buffer->getVertices());
            for (irr::u32 i = 0; i < buffer->getVertexCount(); ++i) {
                irr::video::S3DVertex2TCoords& v = vertices[i];
                vector3df position = v.Pos;
                world.transformVect(position);
                vector3df normal = v.Normal;
                world.rotateVect(normal);
                normal.normalize();
                vector3df incident = position - eye;
                incident.normalize();
                const vector3df reflected =
                    incident - normal * (2.0f * normal.dotProduct(incident));
                v.TCoords2 = SphereMapCoordinates(vector3df(reflected.dotProduct(right),
                                                            reflected.dotProduct(up),
                                                            reflected.dotProduct(forward)));
            }
            buffer->setDirty(irr::scene::EBT_VERTEX);
        }
    }

    irr::scene::ISceneNodeAnimator* createClone(irr::scene::ISceneNode*,
                                                irr::scene::ISceneManager*) override {
        return new SphereMapper();
    }
};

} // namespace

void UseSphereMap(irr::scene::ISceneNode* node, bool on) {
    SphereMapper* mapper = AnimatorOf<SphereMapper>(node);
    if (on && !mapper) {
        AddAnimator<SphereMapper>(node);
    } else if (!on && mapper) {
        node->removeAnimator(mapper);
    }
}

} // namespace nq
