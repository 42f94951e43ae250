// Materials: records of their own, by handle, with what they take on a scene
// node. Internal to the engine library.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "nightquill.h"

namespace irr::video {
class ITexture;
class SMaterial;
} // namespace irr::video

namespace nq {

// A material record; its type and flags hold the values of nightquill.h
// (nq_material_type, nq_material_flag), or any other value a caller gave.
struct Material {
    std::string name;
    int type = NQ_MATERIAL_MODULATE;
    int flags = 0;
    nq_handle textures[2] = {0, 0};
    nq_color ambient = static_cast<nq_color>(0xFFFFFFFFu);
    nq_color diffuse = static_cast<nq_color>(0xFFFFFFFFu);
    nq_color emissive = static_cast<nq_color>(0xFF000000u);
    nq_color specular = static_cast<nq_color>(0xFFFFFFFFu);
    float shininess = 0.0f;
    float param = 0.0f;
    // Textures this material loaded itself (from a .mat file); freed with it.
    std::vector<nq_handle> ownedTextures;
};

// Adds a material; its handle.
nq_handle AddMaterial(Material material);
// nullptr when the handle names no material.
Material* FindMaterial(nq_handle material);
// Frees the material and the textures it owns; false when there is none.
bool FreeMaterial(nq_handle material);
// Frees every material (at the engine's finish).
void FreeAllMaterials();

// Textures that keep a name but have no picture: the name of a texture file
// that is missing or cannot be decoded, so that a material keeps naming it
// (and a .mat file saved from it keeps the name). Their handles work wherever
// a texture handle does; they draw as an empty layer.
nq_handle AddNamedTexture(const std::string& name);
bool FreeNamedTexture(nq_handle texture);
// The name of a texture, loaded or named only; nullptr when the handle names
// neither.
const std::string* AnyTextureName(nq_handle texture);

// Meshes of at least this many triangles are dense: in the preview their
// triangles are a pixel or two, and light per vertex looks as it does per
// pixel.
constexpr std::size_t kDenseMeshTriangles = 50000;

// Fills an Irrlicht material from a record and the textures of its two layers
// (nullptr for none). meshHasTangents tells whether the geometry can carry the
// normal and parallax mapped types; on a dense mesh a plain material is drawn
// by the fixed pipeline.
void ToIrrlicht(const Material& material, irr::video::ITexture* layer0,
                irr::video::ITexture* layer1, bool meshHasTangents, bool denseMesh,
                irr::video::SMaterial& out);

} // namespace nq
