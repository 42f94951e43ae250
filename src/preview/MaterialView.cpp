// The preview side of MaterialView: the engine display inside the preview
// panel, its camera, light and preview node, and one frame per step.
#include "MaterialView.h"

#include <vector>

#include "EditorSettings.h"
#include "EngineBinding.h"
#include "Gui.h"
#include "MainWindow.h"
#include "MaterialData.h"
#include "PathText.h"
#include "PreviewScene.h"

namespace MaterialView {

nq_handle camera = 0;
nq_handle light = 0;
nq_handle previewNode = 0;
int lastMouseX = 0;
int lastMouseY = 0;
nq_color lastAmbient = -1;
std::string loadedMesh;
gui::Gadget fileWatch;

namespace {

// The file the preview mesh was last loaded from (path + mesh at that time).
std::string loadedMeshFile;

constexpr int kDisplayWidth = 640;
constexpr int kDisplayHeight = 480;
constexpr int kDisplayDepth = 32;
constexpr float kPitchMin = -80.0f;
constexpr float kPitchMax = 80.0f;
constexpr const char* kNoLoader =
    "Textures and meshes cannot be loaded: nightquill-loader is missing or does not start";

// Whether the last step orbited: the step that finds orbit mode newly on
// starts from where the pointer is.
bool orbiting = false;

// While orbiting, the pointer is pulled back to the panel's centre at every
// step, so the user can keep moving the mouse one way and the camera keeps
// turning: one degree per pixel.
void Orbit() {
    // In degrees; a step moves the pointer by a few hundred pixels at most.
    const auto dx = static_cast<float>(nqMouseX() - lastMouseX);
    const auto dy = static_cast<float>(nqMouseY() - lastMouseY);
    nqMousePosition(gui::ClientWidth(MainWindow::previewPanel) / 2,
                    gui::ClientHeight(MainWindow::previewPanel) / 2);
    lastMouseX = nqMouseX();
    lastMouseY = nqMouseY();
    float pitch =
        EditorSettings::invert_mouse != 0 ? nqNodePitch(camera) + dy : nqNodePitch(camera) - dy;
    if (!(pitch >= kPitchMin))
        pitch = kPitchMin;
    if (!(pitch <= kPitchMax))
        pitch = kPitchMax;
    const float yaw = nqNodeYaw(camera) + dx;
    nqNodeRotate(camera, pitch, yaw, 0.0f);
}

// Swaps in the mesh named by the setting; a mesh that does not load leaves
// the old node, and the load is tried again at the next step.
void FollowMeshSetting() {
    if (EditorSettings::mesh != loadedMesh)
        LoadPreviewMesh();
}

// The files the preview shows: the textures the material uses and the mesh.
void WatchFilesInUse() {
    static std::vector<std::string> watched;
    std::vector<std::string> files;
    // The files themselves, as the textures are loaded: a texture outside the
    // working folder keeps its full name.
    for (const std::string& texture : MaterialData::textureFiles)
        if (!texture.empty())
            files.push_back(MaterialData::TexturePath(texture));
    if (!loadedMeshFile.empty())
        files.push_back(loadedMeshFile);
    if (files != watched) {
        gui::SetWatchedFiles(fileWatch, files);
        watched = std::move(files);
    }
}

// A file in use changed on disk: the mesh is loaded again as a new setting
// would be; a texture that now loads is shown through Apply, as after an edit.
// A texture that does not load (a file damaged, or still being written)
// leaves the material as it is until the next change.
void FollowChangedFiles() {
    bool mesh = false, textures = false;
    for (const std::string& file : gui::TakeChangedFiles(fileWatch)) {
        if (file == loadedMeshFile) {
            mesh = true;
            continue;
        }
        const nq_handle probe = nqTextureLoad(file, 1);
        if (probe != 0) {
            nqTextureFree(probe);
            textures = true;
        }
    }
    // The mesh is loaded again only while the setting still names that file.
    if (mesh && EditorSettings::path + EditorSettings::mesh == loadedMeshFile && LoadPreviewMesh())
        return; // applied the material too
    if (textures)
        MaterialData::Apply();
}

// While the engine reads a file the preview waits for (a texture, the mesh),
// the status bar names it. Once files have arrived and none is pending, the
// material is applied again so that the textures that came show (a file
// that cannot be read changes nothing), and the
// status bar says again what it said before (unless a command has said
// something since).
std::string loadingShown;  // the status text naming the file, or ""
std::string statusBeneath; // what the status bar said before it
int readsArrived = 0;      // the engine's count when the material was last applied for it

// Without its loader process the engine can read no texture or mesh: the
// status bar says so once, when that is found.
bool loaderMissingShown = false;

void FollowLoads() {
    const bool loaderMissing = nqLoadWait(0) < 0;
    if (loaderMissing && !loaderMissingShown)
        MainWindow::SetStatus(kNoLoader);
    loaderMissingShown = loaderMissing;
    const std::string pending = nqLoadPending();
    const int arrived = nqLoadsArrived();
    const std::string status = gui::StatusText(MainWindow::mainWindow);
    if (!loadingShown.empty() && status != loadingShown)
        statusBeneath = status; // a command said something meanwhile
    if (!pending.empty()) {
        if (loadingShown.empty())
            statusBeneath = status;
        loadingShown = "Loading " + PathText::RelativeTo(pending, EditorSettings::path) + "...";
        if (loadingShown != status)
            MainWindow::SetStatus(loadingShown);
        return;
    }
    if (!loadingShown.empty()) {
        loadingShown.clear();
        MainWindow::SetStatus(statusBeneath);
    }
    if (arrived != readsArrived) {
        readsArrived = arrived;
        MaterialData::Apply();
    }
}

} // namespace

int LoadPreviewMesh() {
    const std::string mesh = EditorSettings::mesh;
    const nq_handle node = PreviewScene::MeshNode(EditorSettings::path + mesh);
    if (node == 0)
        return 0;
    nqNodeFree(previewNode);
    previewNode = node;
    loadedMesh = mesh;
    loadedMeshFile = EditorSettings::path + mesh;
    // What has been read so far (the mesh's own read among it) goes on the
    // material now: the next step applies it again only for later reads.
    const int arrived = nqLoadsArrived();
    MaterialData::Apply();
    readsArrived = arrived;
    return 1;
}

int Init() {
    int width = kDisplayWidth;
    int height = kDisplayHeight;
    int driver = 0;
    if (EditorSettings::renderer == "OpenGL") {
        driver = NQ_DRIVER_OPENGL;
    } else if (EditorSettings::renderer == "Software") {
        width = -width;
        height = -height;
    }
    nqDisplayOpen(width, height, kDisplayDepth, driver,
                  static_cast<nq_window>(gui::PanelNativeHandle(MainWindow::previewPanel)));
    const PreviewScene::Scene scene = PreviewScene::Create();
    camera = scene.camera;
    light = scene.light;
    previewNode = scene.node;
    fileWatch = gui::CreateFileWatch();
    NewMaterial();
    return 0;
}

int Update() {
    if (gui::EventID() == gui::WindowSize) {
        nqDisplayResize(gui::ClientWidth(MainWindow::previewPanel),
                        gui::ClientHeight(MainWindow::previewPanel));
    }
    if (MainWindow::orbitMode != 0) {
        // Measured against the pointer's own position, the first step turns
        // nothing; it only pulls the pointer to the centre.
        if (!orbiting) {
            lastMouseX = nqMouseX();
            lastMouseY = nqMouseY();
        }
        Orbit();
    }
    orbiting = MainWindow::orbitMode != 0;
    // The camera always faces the origin from zoom units away, whatever its rotation.
    PreviewScene::PlaceCamera(camera, EditorSettings::zoom);
    if (EditorSettings::ambient_light != lastAmbient) {
        nqSceneAmbient(EditorSettings::ambient_light);
        lastAmbient = EditorSettings::ambient_light;
    }
    if (gui::EventID() == gui::GadgetAction && gui::EventSource() == fileWatch && fileWatch)
        FollowChangedFiles();
    FollowLoads();
    FollowMeshSetting();
    WatchFilesInUse();
    PreviewScene::DrawFrame(camera, EditorSettings::background_color);
    return 0;
}

int Free() {
    return 0;
}

} // namespace MaterialView
