// The engine's own scene node animators (sphere mapping, vertex glow) found
// on and added to nodes. Internal to the engine library.
#pragma once

#include <irrlicht.h>

#include <utility>

#include "IrrRef.h"

namespace nq {

// The node's animator of type T; nullptr when it has none.
template <typename T> T* AnimatorOf(irr::scene::ISceneNode* node) {
    for (irr::scene::ISceneNodeAnimator* a : node->getAnimators())
        if (auto* found = dynamic_cast<T*>(a))
            return found;
    return nullptr;
}

// Gives the node a new animator of type T, made from the arguments; the node
// holds the only reference to it.
template <typename T, typename... Args>
T* AddAnimator(irr::scene::ISceneNode* node, Args&&... args) {
    const auto animator = IrrRef<T>::Adopt(new T(std::forward<Args>(args)...));
    node->addAnimator(animator.Get());
    return animator.Get();
}

} // namespace nq
