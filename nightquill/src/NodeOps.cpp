// Node operations: empty nodes, freeing, position, movement and rotation.
#include <cmath>

#include "Engine.h"
#include "Nodes.h"
#include "Ops.h"

namespace {

bool Finite(float x, float y, float z) {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}

// A camera keeps looking along its own +Z wherever it is put.
void Placed(irr::scene::ISceneNode* node) {
    if (node->getType() == irr::scene::ESNT_CAMERA)
        nq::AimCamera(static_cast<irr::scene::ICameraSceneNode*>(node));
}

// Puts the node where `where` says, given the node and (x, y, z); 0 when the
// handle names no node or a number is not finite.
template <typename Where> int Place(nq_handle node, float x, float y, float z, Where where) {
    auto* n = nq::FindNode(node);
    if (!n || !Finite(x, y, z))
        return 0;
    n->setPosition(where(n, irr::core::vector3df(x, y, z)));
    Placed(n);
    return 1;
}

} // namespace

nq_handle nq::nqNodeEmpty(nq_handle parent) {
    auto* parentNode = nq::ParentNode(parent);
    if (!parentNode)
        return 0;
    return nq::AddNode(nq::Scene()->addEmptySceneNode(parentNode));
}

int nq::nqNodeFree(nq_handle node) {
    return nq::FreeNode(node) ? 1 : 0;
}

int nq::nqNodePosition(nq_handle node, float x, float y, float z) {
    return Place(node, x, y, z,
                 [](irr::scene::ISceneNode*, irr::core::vector3df to) { return to; });
}

// Moves by (x, y, z) along the node's own rotated axes.
int nq::nqNodeMove(nq_handle node, float x, float y, float z) {
    return Place(node, x, y, z, [](irr::scene::ISceneNode* n, irr::core::vector3df step) {
        irr::core::matrix4 rotation;
        rotation.setRotationDegrees(n->getRotation());
        rotation.rotateVect(step);
        return n->getPosition() + step;
    });
}

int nq::nqNodeRotate(nq_handle node, float pitch, float yaw, float roll) {
    auto* entry = nq::FindNodeEntry(node);
    if (!entry || !Finite(pitch, yaw, roll))
        return 0;
    entry->pitch = pitch;
    entry->yaw = yaw;
    entry->roll = roll;
    entry->node->setRotation(irr::core::vector3df(pitch, yaw, roll));
    Placed(entry->node.Get());
    return 1;
}

// The angles as last given to nqNodeRotate, not brought into 0..360.
float nq::nqNodePitch(nq_handle node) {
    auto* entry = nq::FindNodeEntry(node);
    return entry ? entry->pitch : 0.0f;
}

float nq::nqNodeYaw(nq_handle node) {
    auto* entry = nq::FindNodeEntry(node);
    return entry ? entry->yaw : 0.0f;
}
