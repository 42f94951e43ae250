/*
 * Builds and draws the preview scene through engine calls alone. Create makes the camera, a light
 * parented to it and an empty node. MeshNode turns a mesh file into a tinted node. Each frame,
 * PlaceCamera runs before DrawFrame.
 */
#include "PreviewScene.h"

#include "EngineBinding.h"

namespace PreviewScene {

namespace {

// Clear the colour and the depth buffer at every frame.
constexpr int kSceneBeginFlags = 3;

} // namespace

nq_color Color(const Rgb& rgb) {
    return nqGetColor(255, rgb.red, rgb.green, rgb.blue);
}

Scene Create() {
    Scene scene;
    scene.camera = nqCameraNode(0);
    nqNodePosition(scene.camera, 0.0f, 1.0f, -5.0f);
    scene.light = nqLightNode(scene.camera);
    scene.node = nqNodeEmpty(0);
    return scene;
}

nq_handle MeshNode(const std::string& file) {
    const nq_handle mesh = nqMeshLoad(file);
    if (mesh == 0)
        return 0;
    nqMeshVerticesColor(mesh, nqGetColor(128, 255, 255, 255), 1);
    const nq_handle node = nqMeshNode(mesh, 0, 0, 0);
    nqMeshFree(mesh);
    return node;
}

void PlaceCamera(nq_handle camera, int zoom) {
    // Going back to the origin before moving along the camera's own axis keeps it zoom units out,
    // whatever rotation Orbit has given it.
    nqNodePosition(camera, 0.0f, 0.0f, 0.0f);
    nqNodeMove(camera, 0.0f, 0.0f, -static_cast<float>(zoom));
}

void DrawFrame(nq_handle camera, nq_color background) {
    nqSceneBegin(kSceneBeginFlags, background);
    nqSceneRender(camera);
    nqSceneEnd();
}

} // namespace PreviewScene
