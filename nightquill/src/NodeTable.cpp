// The scene nodes by handle.
#include <vector>

#include "Context.h"
#include "Engine.h"
#include "Handles.h"
#include "Nodes.h"

namespace nq {
namespace {

HandleTable<NodeEntry>& Nodes() {
    return Engine().nodes;
}

// True when ancestor is the node itself or any node on its parent chain, walking up until
// getParent gives null at the root.
bool IsWithin(irr::scene::ISceneNode* node, irr::scene::ISceneNode* ancestor) {
    for (; node; node = node->getParent())
        if (node == ancestor)
            return true;
    return false;
}

} // namespace

nq_handle AddNode(irr::scene::ISceneNode* node) {
    if (!node)
        return 0;
    NodeEntry entry;
    // The entry holds a reference of its own, so the node stays alive while its handle exists,
    // even after it leaves the scene.
    entry.node = IrrRef<irr::scene::ISceneNode>::Share(node);
    return Nodes().Add(std::move(entry));
}

NodeEntry* FindNodeEntry(nq_handle node) {
    return node ? Nodes().Find(node) : nullptr;
}

irr::scene::ISceneNode* FindNode(nq_handle node) {
    auto* entry = FindNodeEntry(node);
    return entry ? entry->node.Get() : nullptr;
}

irr::scene::IMeshSceneNode* FindMeshNode(nq_handle node) {
    auto* found = FindNode(node);
    return found && found->getType() == irr::scene::ESNT_MESH
               ? static_cast<irr::scene::IMeshSceneNode*>(found)
               : nullptr;
}

irr::scene::ISceneNode* ParentNode(nq_handle parent) {
    if (parent)
        return FindNode(parent);
    auto* scene = Scene();
    return scene ? scene->getRootSceneNode() : nullptr;
}

bool FreeNode(nq_handle node) {
    auto* entry = FindNodeEntry(node);
    if (!entry)
        return false;
    irr::scene::ISceneNode* freed = entry->node.Get();
    // Handles are gathered during ForEach and removed only after it, so the table is not changed
    // while it is being walked; the freed node's own handle is among them, since IsWithin matches
    // a node against itself.
    std::vector<nq_handle> gone;
    Nodes().ForEach([&](nq_handle h, NodeEntry& e) {
        if (IsWithin(e.node.Get(), freed))
            gone.push_back(h);
    });
    // The entry still holds its reference here, so freed stays valid through remove(); the
    // removals below then drop the handles of the whole subtree.
    freed->remove();
    for (nq_handle h : gone)
        Nodes().Remove(h);
    return true;
}

void AimCamera(irr::scene::ICameraSceneNode* camera) {
    // Bring the absolute transformations up to date from the top down.
    std::vector<irr::scene::ISceneNode*> chain;
    // The chain runs from the camera up to the root; walking it in reverse updates each parent
    // before its child reads the parent's absolute transformation.
    for (irr::scene::ISceneNode* n = camera; n; n = n->getParent())
        chain.push_back(n);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        (*it)->updateAbsolutePosition();

    const irr::core::matrix4& m = camera->getAbsoluteTransformation();
    irr::core::vector3df forward(0.0f, 0.0f, 1.0f), up(0.0f, 1.0f, 0.0f);
    // rotateVect applies only the rotation part, so forward and up become the camera's own +Z and
    // +Y in world space; the normalising removes any scale from the parents, and the target is one
    // unit ahead.
    m.rotateVect(forward);
    m.rotateVect(up);
    forward.normalize();
    up.normalize();
    camera->setTarget(camera->getAbsolutePosition() + forward);
    camera->setUpVector(up);
}

} // namespace nq
