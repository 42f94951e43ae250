// MaterialView: the live 3D preview (display, camera, light, preview node,
// orbit, zoom, ambient light, preview mesh, one frame per step) and the
// document commands (current file, new, open, save, window title).
#pragma once

#include <string>

#include "Gui.h"
#include "nightquill.h"

namespace MaterialView {

// Preview state.
extern nq_handle camera;
extern nq_handle light;
extern nq_handle previewNode;
extern int lastMouseX;
extern int lastMouseY;
extern nq_color lastAmbient;
extern std::string loadedMesh;
// Follows the files the preview shows (textures in use, the mesh) on disk; a
// change shows at the next step through the same loading as an edit.
extern gui::Gadget fileWatch;

// Document state.
extern std::string currentFile;

inline constexpr const char* kUntitled = "<untitled>";

// Opens the engine display in the preview panel, makes camera, light and the
// empty preview node, and starts a new material.
int Init();
// One preview step; renders exactly one frame.
int Update();
// Releases nothing.
int Free();
// The mesh step of a preview step, also when the setting has not changed:
// loads path + mesh and, when it loads, puts it on a new preview node and
// applies the material. Returns nonzero when it loaded; otherwise the old
// node stays.
int LoadPreviewMesh();

// Document commands.
// Makes file (empty: none) the current file and names it in the window title.
void ShowFile(const std::string& file);
int NewMaterial();
// Returns nonzero when the file was loaded; on failure the current material,
// file and title stay as they were.
int OpenMaterial(const std::string& file);
// Returns nonzero when the file was written.
int SaveMaterial(const std::string& file);

} // namespace MaterialView
