// The scene nodes by handle (cameras, lights, empty and mesh nodes), with
// the rotation angles each was last given.
#pragma once

#include <irrlicht.h>

#include "IrrRef.h"
#include "nightquill.h"

namespace nq {

struct NodeEntry {
    IrrRef<irr::scene::ISceneNode> node;
    // The angles last passed to nqNodeRotate, as given: Irrlicht keeps its
    // own copy normalised to 0..360.
    float pitch = 0.0f;
    float yaw = 0.0f;
    float roll = 0.0f;
};

// A new handle for the node (which keeps a reference of its own); 0 for none.
nq_handle AddNode(irr::scene::ISceneNode* node);
NodeEntry* FindNodeEntry(nq_handle node);
// The node that parent names, or the scene's root for 0. nullptr when parent
// names no node.
irr::scene::ISceneNode* ParentNode(nq_handle parent);
// Removes the node from its scene, and the handles of it and of every node
// below it. False when the handle names no node.
bool FreeNode(nq_handle node);
// Points the camera along its own +Z axis, with its own +Y axis up, wherever
// its position, rotation and parents put it.
void AimCamera(irr::scene::ICameraSceneNode* camera);

} // namespace nq
