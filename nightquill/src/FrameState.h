// What a frame's picture depends on, so that a frame showing the same
// picture as the one on the screen need not be drawn again. Internal to the
// engine library.
#pragma once

#include <irrlicht.h>

namespace nq::frame {

// Whether a frame through the camera (nullptr for a frame that draws no
// scene) over the background, with nqSceneBegin's flags, would show exactly
// the picture that the last frame presented: the same scene nodes with the
// same positions, rotations, scales, materials and meshes, the same camera,
// lights, ambient light and background, the same display size, no exposure
// since, and nothing the engine marked with Invalidate. Scenes holding
// anything that changes by itself over time (animators, or node types this
// does not know) always draw.
bool SameAsLast(irr::scene::ICameraSceneNode* camera, int flags, irr::video::SColor background);

// The frame just asked about with SameAsLast has been drawn and presented.
void Presented();

// A frame was drawn that SameAsLast could not describe (several cameras):
// the next frame draws.
void Forget();

// Something the picture depends on changed in a way the scene does not show
// (a node given another material, a texture made anew): the next frame draws.
void Invalidate();

} // namespace nq::frame
