// How a material draws: its record turned into Irrlicht material settings, and
// nqNodeSetMaterial, which puts those settings on a scene node.
#include "Engine.h"
#include "Export.h"
#include "Material.h"
#include "Texture.h"

namespace nq {
namespace {

using namespace irr::video;

// The Irrlicht type that draws a material type, given what the material and
// the mesh offer. Types whose effect needs something absent fall back to a
// type that still shows the rest of the material.
E_MATERIAL_TYPE IrrlichtType(int type, bool hasLayer1, bool meshHasTangents) {
    switch (type) {
    case kModulate2X: return EMT_LIGHTMAP_LIGHTING_M2;
    case kModulate4X: return EMT_LIGHTMAP_LIGHTING_M4;
    case kDetailMapped: return EMT_DETAIL_MAP;
    case kAdd: return EMT_TRANSPARENT_ADD_COLOR;
    case kVertexAlpha: return EMT_TRANSPARENT_VERTEX_ALPHA;
    case kAlpha: return EMT_TRANSPARENT_ALPHA_CHANNEL;
    case kMasked: return EMT_TRANSPARENT_ALPHA_CHANNEL_REF;
    // With one texture only, that texture is the reflection.
    case kReflection: return hasLayer1 ? EMT_REFLECTION_2_LAYER : EMT_SPHERE_MAP;
    case kReflectionAlpha: return EMT_TRANSPARENT_REFLECTION_2_LAYER;
    // These renderers draw tangent vertices only; on other meshes they would
    // draw nothing at all.
    case kNormalMapped: return meshHasTangents ? EMT_NORMAL_MAP_SOLID : EMT_SOLID;
    case kParallaxMapped: return meshHasTangents ? EMT_PARALLAX_MAP_SOLID : EMT_SOLID;
    default: return EMT_SOLID;
    }
}

bool MeshHasTangents(irr::scene::ISceneNode* node) {
    if (node->getType() != irr::scene::ESNT_MESH) return false;
    irr::scene::IMesh* mesh = static_cast<irr::scene::IMeshSceneNode*>(node)->getMesh();
    if (!mesh || mesh->getMeshBufferCount() == 0) return false;
    for (irr::u32 i = 0; i < mesh->getMeshBufferCount(); ++i)
        if (mesh->getMeshBuffer(i)->getVertexType() != EVT_TANGENTS) return false;
    return true;
}

} // namespace

void ToIrrlicht(const Material& m, ITexture* layer0, ITexture* layer1, bool meshHasTangents,
                SMaterial& out) {
    out.MaterialType = IrrlichtType(m.type, layer1 != nullptr, meshHasTangents);
    out.MaterialTypeParam = m.param;
    // The 2x and 4x modulation happens on the second layer; an empty one
    // takes plain white, so that the brightening still shows.
    const bool modulates = m.type == kModulate2X || m.type == kModulate4X;
    out.setTexture(0, layer0);
    out.setTexture(1, layer1 ? layer1 : modulates ? WhiteTexture() : nullptr);

    out.AmbientColor = SColor(static_cast<irr::u32>(m.ambient));
    out.DiffuseColor = SColor(static_cast<irr::u32>(m.diffuse));
    out.EmissiveColor = SColor(static_cast<irr::u32>(m.emissive));
    out.SpecularColor = SColor(static_cast<irr::u32>(m.specular));
    out.Shininess = m.shininess;
    // Lighting takes the material's own colours. The vertex alpha types take
    // their transparency from the vertex colours, which then stand in for
    // the diffuse colour.
    const bool vertexAlpha = m.type == kVertexAlpha || m.type == kReflectionAlpha;
    out.ColorMaterial = vertexAlpha ? ECM_DIFFUSE : ECM_NONE;

    out.Lighting = !(m.flags & kFullbright);
    out.GouraudShading = !(m.flags & kFlatShaded);
    out.FogEnable = (m.flags & kFog) != 0;
    out.BackfaceCulling = !(m.flags & kNoCull);
    out.Wireframe = (m.flags & kWireframe) != 0;
    out.ZBuffer = (m.flags & kNoZDepth) ? ECFN_NEVER : ECFN_LESSEQUAL;
    out.ZWriteEnable = !(m.flags & kNoZWrite);
    out.setFlag(EMF_ANISOTROPIC_FILTER, (m.flags & kAnisotropic) != 0);
}

} // namespace nq

extern "C" int nqNodeSetMaterial(nq_handle node, nq_handle material, int index) {
    irr::scene::ISceneNode* target = nq::FindNode(node);
    const nq::Material* m = nq::FindMaterial(material);
    if (!target || !m || index < 0) return 0;
    const irr::u32 count = target->getMaterialCount();
    // 0 sets every material of the node; n sets the n-th only.
    const irr::u32 first = index == 0 ? 0 : static_cast<irr::u32>(index - 1);
    const irr::u32 last = index == 0 ? count : first + 1;
    if (last > count) return 0;
    irr::video::ITexture* layer0 = nq::TextureForDriver(m->textures[0]);
    irr::video::ITexture* layer1 = nq::TextureForDriver(m->textures[1]);
    const bool tangents = nq::MeshHasTangents(target);
    for (irr::u32 i = first; i < last; ++i)
        nq::ToIrrlicht(*m, layer0, layer1, tangents, target->getMaterial(i));
    nq::HoldTextures(node, index, layer0, layer1);
    return 1;
}
