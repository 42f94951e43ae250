/*
 * Materials and name-only textures live in two handle tables on the engine context. The C API
 * setters go through Update and the getters through Read, each finding the material by handle and
 * returning 0 or a fallback when there is none. A material's texture layers hold handles; the ones
 * listed as owned are freed with it, first as loaded textures and then as named ones.
 * FreeAllMaterials frees every material and then drops every named texture, owned or not.
 */
#include "Material.h"

#include "Context.h"
#include "Handles.h"
#include "Ops.h"
#include "Texture.h"

namespace nq {
namespace {

HandleTable<Material>& Materials() {
    return Engine().materials;
}

// Matches the two entries of Material::textures; every layer argument is checked against it before
// indexing.
bool IsLayer(int layer) {
    return layer == 0 || layer == 1;
}

// Runs f on the material, if the handle names one; the setters' result.
template <typename F> int Update(nq_handle material, F&& f) {
    Material* m = FindMaterial(material);
    if (!m)
        return 0;
    f(*m);
    return 1;
}

// The value read from the material, or fallback when the handle names none.
template <typename T, typename F> T Read(nq_handle material, T fallback, F&& f) {
    const Material* m = FindMaterial(material);
    return m ? f(*m) : fallback;
}

HandleTable<std::string>& NamedTextures() {
    return Engine().namedTextures;
}

} // namespace

nq_handle AddNamedTexture(const std::string& name) {
    return NamedTextures().Add(name);
}

bool FreeNamedTexture(nq_handle texture) {
    return NamedTextures().Remove(texture);
}

// Loaded textures are asked first, so where both tables answer to one handle the loaded texture's
// name wins.
const std::string* AnyTextureName(nq_handle texture) {
    if (const std::string* name = TextureName(texture))
        return name;
    return NamedTextures().Find(texture);
}

nq_handle AddMaterial(Material material) {
    return Materials().Add(std::move(material));
}

Material* FindMaterial(nq_handle material) {
    return Materials().Find(material);
}

bool FreeMaterial(nq_handle material) {
    Material* m = FindMaterial(material);
    if (!m)
        return false;
    // The || means the named table is tried only when FreeTexture reports nothing freed; the
    // result is discarded.
    for (nq_handle texture : m->ownedTextures)
        FreeTexture(texture) || FreeNamedTexture(texture);
    // Removal comes last, since m points into the table and is no longer valid afterwards.
    Materials().Remove(material);
    return true;
}

void FreeAllMaterials() {
    // Handles are collected first so that no entry is removed while ForEach still walks the table.
    std::vector<nq_handle> all;
    Materials().ForEach([&](nq_handle h, Material&) { all.push_back(h); });
    for (nq_handle h : all)
        FreeMaterial(h);
    NamedTextures().Clear();
}

} // namespace nq

using nq::Material;

namespace nq {

// A null name leaves the material's name empty.
nq_handle nqMaterialCreate(const char* name) {
    Material material;
    if (name)
        material.name = name;
    return nq::AddMaterial(std::move(material));
}

int nqMaterialFree(nq_handle material) {
    return nq::FreeMaterial(material) ? 1 : 0;
}

int nqMaterialSetType(nq_handle material, int type) {
    return nq::Update(material, [&](Material& m) { m.type = type; });
}

int nqMaterialSetFlags(nq_handle material, int flags) {
    return nq::Update(material, [&](Material& m) { m.flags = flags; });
}

int nqMaterialSetTexture(nq_handle material, nq_handle texture, int layer) {
    // Checked before the material is looked up: layer 2 returns 0 even for a valid material, which
    // stays unchanged.
    if (!nq::IsLayer(layer))
        return 0;
    // A handle that names no texture leaves the layer empty.
    const nq_handle stored = nq::AnyTextureName(texture) ? texture : 0;
    return nq::Update(material, [&](Material& m) { m.textures[layer] = stored; });
}

int nqMaterialSetAmbient(nq_handle material, nq_color color) {
    return nq::Update(material, [&](Material& m) { m.ambient = color; });
}

int nqMaterialSetDiffuse(nq_handle material, nq_color color) {
    return nq::Update(material, [&](Material& m) { m.diffuse = color; });
}

int nqMaterialSetEmissive(nq_handle material, nq_color color) {
    return nq::Update(material, [&](Material& m) { m.emissive = color; });
}

int nqMaterialSetSpecular(nq_handle material, nq_color color) {
    return nq::Update(material, [&](Material& m) { m.specular = color; });
}

int nqMaterialSetShininess(nq_handle material, float value) {
    return nq::Update(material, [&](Material& m) { m.shininess = value; });
}

int nqMaterialSetParam(nq_handle material, float value) {
    return nq::Update(material, [&](Material& m) { m.param = value; });
}

const char* nqMaterialGetName(nq_handle material) {
    const Material* m = nq::FindMaterial(material);
    // The pointer is the stored string's own, good until the material is freed; an unknown handle
    // gives an empty literal.
    return m ? m->name.c_str() : "";
}

int nqMaterialGetType(nq_handle material) {
    return nq::Read(material, 0, [](const Material& m) { return m.type; });
}

int nqMaterialGetFlags(nq_handle material) {
    return nq::Read(material, 0, [](const Material& m) { return m.flags; });
}

nq_handle nqMaterialGetTexture(nq_handle material, int layer) {
    if (!nq::IsLayer(layer))
        return 0;
    // nq_handle{0} makes Read's T nq_handle rather than int; a missing material and an empty layer
    // both read as 0.
    return nq::Read(material, nq_handle{0}, [&](const Material& m) { return m.textures[layer]; });
}

nq_color nqMaterialGetAmbient(nq_handle material) {
    return nq::Read(material, nq_color{0}, [](const Material& m) { return m.ambient; });
}

nq_color nqMaterialGetDiffuse(nq_handle material) {
    return nq::Read(material, nq_color{0}, [](const Material& m) { return m.diffuse; });
}

nq_color nqMaterialGetEmissive(nq_handle material) {
    return nq::Read(material, nq_color{0}, [](const Material& m) { return m.emissive; });
}

nq_color nqMaterialGetSpecular(nq_handle material) {
    return nq::Read(material, nq_color{0}, [](const Material& m) { return m.specular; });
}

float nqMaterialGetShininess(nq_handle material) {
    return nq::Read(material, 0.0f, [](const Material& m) { return m.shininess; });
}

float nqMaterialGetParam(nq_handle material) {
    return nq::Read(material, 0.0f, [](const Material& m) { return m.param; });
}

} // namespace nq
