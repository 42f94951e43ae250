// The preview's scene as the editor shows it and the command-line tool
// renders it: the camera, its light, the preview mesh, the background and
// ambient light it starts with, and one frame. Engine calls only.
#pragma once

#include <string>

#include "TextConversions.h"
#include "nightquill.h"

namespace PreviewScene {

// What the preview shows until the settings say otherwise.
inline constexpr Rgb kBackground{180, 180, 180};
inline constexpr Rgb kAmbient{100, 100, 100};
inline constexpr int kZoom = 5;
// The preview mesh of a new bundle, relative to the working folder.
inline constexpr const char* kMesh = "meshes/sphere.x";

// An opaque engine colour of the components.
nq_color Color(const Rgb& rgb);

struct Scene {
    nq_handle camera = 0;
    nq_handle light = 0; // rides on the camera
    nq_handle node = 0;  // the preview node, empty until a mesh loads
};

// The camera (before the first frame places it), its light and an empty
// preview node, in the open display.
Scene Create();

// Loads the mesh file and makes a preview node of it, lit as the preview
// lights it; 0 when the file does not load. The caller frees the old node.
nq_handle MeshNode(const std::string& file);

// Faces the camera towards the origin from zoom units away, at its current
// rotation.
void PlaceCamera(nq_handle camera, int zoom);

// One frame: the background, the scene through the camera, shown.
void DrawFrame(nq_handle camera, nq_color background);

} // namespace PreviewScene
