// Files dropped on the main window: a material opens as with Open, an image
// dropped on the preview or on a texture line of the summary list becomes
// that texture layer, a mesh file dropped on the preview becomes the preview
// mesh. Every other drop is refused with a status text that says why.
#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string>

#include "EditorSettings.h"
#include "History.h"
#include "MainWindow.h"
#include "MaterialData.h"
#include "MaterialView.h"
#include "PathText.h"
#include "Platform.h"

namespace MainWindow {
namespace {

// The kinds the texture and mesh requesters offer.
constexpr std::array<const char*, 6> kTextureExtensions = {"bmp", "png", "jpg",
                                                           "tga", "pcx", "psd"};
constexpr std::array<const char*, 4> kMeshExtensions = {"md2", "x", "ms3d", "my3d"};

enum class Kind { Material, Texture, Mesh, Other };

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

template <std::size_t N>
bool OneOf(const std::string& ext, const std::array<const char*, N>& list) {
    return std::find(list.begin(), list.end(), ext) != list.end();
}

Kind KindOf(const std::string& file) {
    const std::string ext = Lower(platform::ExtractExt(file));
    if (ext == "mat")
        return Kind::Material;
    if (OneOf(ext, kTextureExtensions))
        return Kind::Texture;
    if (OneOf(ext, kMeshExtensions))
        return Kind::Mesh;
    return Kind::Other;
}

// The texture layer whose summary line lies under the drop point of the
// list; -1 on any other line.
int TextureLineLayer(int line) {
    if (line == LineTexture0)
        return 0;
    if (line == LineTexture1)
        return 1;
    return -1;
}

// A file inside the working folder, relative to it (as the mesh requester
// stores it); empty for a file elsewhere, which the preview mesh setting
// (always joined to the working folder) would never find.
std::string InsideWorkingFolder(const std::string& file) {
    return PathText::Inside(file, EditorSettings::path).value_or(std::string());
}

void DropTexture(const std::string& file, gui::Gadget source, int line) {
    int layer = -1;
    if (source == previewPanel)
        layer = 0;
    else if (source == summaryList)
        layer = TextureLineLayer(line);
    if (layer < 0) {
        SetStatus("Drop a texture on the preview or on a texture line");
        return;
    }
    // As the texture requester: the name is stored relative to the working
    // folder (whole when the file lies outside it, where it is used as it
    // is), then the material applied.
    const History::State before = History::Take();
    MaterialData::textureFiles[layer] = PathText::RelativeTo(file, EditorSettings::path);
    const std::string what = layer == 0 ? "Texture 0" : "Texture 1";
    History::Record(before, what);
    MaterialData::Apply();
    SetStatus(what + " set");
}

void DropMesh(const std::string& file, gui::Gadget source) {
    if (source != previewPanel) {
        SetStatus("Drop a mesh on the preview");
        return;
    }
    const std::string name = InsideWorkingFolder(file);
    if (name.empty()) {
        SetStatus("Mesh not used: it is outside the working folder");
        return;
    }
    // The setting as the options dialog stores it, loaded at once; a file that
    // does not load leaves the setting and the preview as they were.
    const std::string previous = EditorSettings::mesh;
    EditorSettings::mesh = name;
    if (!MaterialView::LoadPreviewMesh()) {
        EditorSettings::mesh = previous;
        SetStatus("Mesh could not be loaded");
        return;
    }
    SetStatus("Preview mesh changed");
}

} // namespace

int HandleDrop() {
    const gui::Event& event = gui::CurrentEvent();
    // Without "." and ".." steps, so that only a file that is really inside
    // the working folder is named relative to it.
    const std::string file = std::filesystem::path(PathText::ForwardSlashes(event.extra))
                                 .lexically_normal()
                                 .generic_string();
    if (platform::FileType(file) != platform::FileKind::File) {
        SetStatus("Not dropped: not a file");
        return 0;
    }
    switch (KindOf(file)) {
    case Kind::Material:
        OpenMaterialFile(file);
        break;
    case Kind::Texture:
        DropTexture(file, event.source, event.data);
        break;
    case Kind::Mesh:
        DropMesh(file, event.source);
        break;
    case Kind::Other:
        SetStatus("Not dropped: not a material, texture or mesh file");
        break;
    }
    return 0;
}

} // namespace MainWindow
