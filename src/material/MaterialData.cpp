#include "MaterialData.h"

#include "EditorSettings.h"
#include "EngineBinding.h"
#include "MainWindow.h"
#include "MaterialView.h"
#include "Platform.h"

namespace MaterialData {

// Until the preview starts the first new material, the record holds zeros.
std::string name;
int type = 0;
int flags = 0;
std::array<std::string, 2> textureFiles;
std::array<nq_handle, 2> textures{0, 0};
nq_color ambient = 0;
nq_color diffuse = 0;
nq_color emissive = 0;
nq_color specular = 0;
float shininess = 0.0f;
float param = 0.0f;

namespace {

// Gives an engine material every property of the record, in the engine's
// expected order; the textures are the handles the last Apply loaded.
void Configure(nq_handle material) {
    nqMaterialSetType(material, type);
    nqMaterialSetFlags(material, flags);
    nqMaterialSetTexture(material, textures[0], 0);
    nqMaterialSetTexture(material, textures[1], 1);
    nqMaterialSetAmbient(material, ambient);
    nqMaterialSetDiffuse(material, diffuse);
    nqMaterialSetEmissive(material, emissive);
    nqMaterialSetSpecular(material, specular);
    nqMaterialSetShininess(material, shininess);
    nqMaterialSetParam(material, param);
}

} // namespace

std::string TexturePath(const std::string& file) {
    // A file outside the working folder keeps its full name and is used as it is.
    if (!file.empty() && file[0] == '/')
        return file;
    return EditorSettings::path + file;
}

int Reset() {
    name.clear();
    type = NQ_MATERIAL_MODULATE;
    flags = 0;
    textureFiles = {"", ""};
    ambient = nqGetColor(0, 255, 255, 255);
    diffuse = nqGetColor(0, 255, 255, 255);
    emissive = nqGetColor(0, 0, 0, 0);
    specular = nqGetColor(0, 255, 255, 255);
    shininess = 0.0f;
    param = 0.0f;
    Apply();
    return 0;
}

int Apply() {
    // Textures are loaded afresh every time, so a file changed on disk shows
    // at the next edit.
    for (nq_handle& texture : textures) {
        if (texture != 0) {
            nqTextureFree(texture);
            texture = 0;
        }
    }
    // Both files are asked for before either is waited for, so that the
    // engine's two loaders read them at the same time.
    for (const std::string& file : textureFiles)
        if (!file.empty())
            nqTextureLoad(TexturePath(file), NQ_TEXTURE_READ_AHEAD);
    for (int layer = 0; layer < 2; ++layer) {
        if (!textureFiles[layer].empty())
            textures[layer] = nqTextureLoad(TexturePath(textureFiles[layer]), 1);
    }
    // The node keeps the material's settings after the engine material is freed.
    nq_handle material = nqMaterialCreate(name);
    Configure(material);
    nqNodeSetMaterial(MaterialView::previewNode, material, 0);
    nqMaterialFree(material);
    MainWindow::ShowMaterial();
    return 0;
}

int Load(const std::string& file) {
    // Texture names inside the file are relative to the working folder.
    const std::string previousDir = platform::CurrentDir();
    platform::ChangeDir(EditorSettings::path);
    nq_handle material = nqMaterialLoad(file);
    if (material == 0) {
        if (!previousDir.empty())
            platform::ChangeDir(previousDir);
        return 0;
    }
    name = nqMaterialGetName(material);
    type = nqMaterialGetType(material);
    flags = nqMaterialGetFlags(material);
    for (int layer = 0; layer < 2; ++layer) {
        // A layer without a texture is cleared, so nothing of the material
        // edited before stays behind.
        nq_handle texture = nqMaterialGetTexture(material, layer);
        textureFiles[layer] = texture != 0 ? nqTextureFile(texture) : std::string();
    }
    ambient = nqMaterialGetAmbient(material);
    diffuse = nqMaterialGetDiffuse(material);
    emissive = nqMaterialGetEmissive(material);
    specular = nqMaterialGetSpecular(material);
    shininess = nqMaterialGetShininess(material);
    param = nqMaterialGetParam(material);
    nqMaterialFree(material);
    if (!previousDir.empty())
        platform::ChangeDir(previousDir);
    Apply();
    return 1;
}

int Save(const std::string& file) {
    nq_handle material = nqMaterialCreate(name);
    Configure(material);
    // A layer whose file could not be loaded still names it: the engine keeps
    // the name on a texture without a picture, so the saved file keeps it.
    std::array<nq_handle, 2> named{0, 0};
    for (int layer = 0; layer < 2; ++layer) {
        if (textures[layer] != 0 || textureFiles[layer].empty())
            continue;
        named[layer] = nqTextureLoad(TexturePath(textureFiles[layer]), 1 | NQ_TEXTURE_KEEP_NAME);
        nqMaterialSetTexture(material, named[layer], layer);
    }
    int written = nqMaterialSave(material, file, EditorSettings::path);
    nqMaterialFree(material);
    for (nq_handle texture : named)
        if (texture != 0)
            nqTextureFree(texture);
    return written != 0 ? 1 : 0;
}

} // namespace MaterialData
