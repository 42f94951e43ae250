// The additive type's glow where there are no shaders (the software
// renderer, whose additive drawing takes a texture as it is and nothing
// else): the mesh's vertex colours carry the glow, brightest where the
// surface faces the viewer and fading out towards the outline, worked out
// for every frame and added to the frame's background colour, which is what
// lies behind the preview's single mesh. Internal to the engine library.
#pragma once

namespace irr::scene {
class ISceneNode;
} // namespace irr::scene
namespace irr::video {
class SColor;
class SColorf;
} // namespace irr::video

namespace nq {

// Gives the node's mesh glowing vertex colours of the colour (its brightest
// channel at most 1), or, with nullptr, gives the mesh back the colours it
// had before. Call it with nullptr before the node's mesh is copied or
// replaced for another material.
void UseVertexGlow(irr::scene::ISceneNode* node, const irr::video::SColorf* colour);

// The colour the frame being drawn starts from.
void NoteBackground(const irr::video::SColor& colour);

} // namespace nq
