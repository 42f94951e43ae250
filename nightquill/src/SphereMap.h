// Reflection mapping for both renderers: the second texture layer of a node's
// mesh takes sphere-map coordinates, worked out for every frame from where
// the active camera looks at the node. Internal to the engine library.
#pragma once

namespace irr::scene {
class ISceneNode;
} // namespace irr::scene

namespace nq {

// Keeps the node's second texture coordinates sphere-mapped (on) or leaves
// them alone from now on (off). The node's mesh needs two coordinate sets
// (EVT_2TCOORDS vertices); other buffers are passed over.
void UseSphereMap(irr::scene::ISceneNode* node, bool on);

} // namespace nq
