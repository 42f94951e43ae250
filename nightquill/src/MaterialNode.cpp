// How a material draws: its record turned into Irrlicht material settings, and
// nqNodeSetMaterial, which puts those settings on a scene node.
#include "Engine.h"
#include "Ops.h"
#include "Material.h"
#include "MaterialShaders.h"
#include "Texture.h"

namespace nq {
namespace {

using namespace irr::video;

// The Irrlicht type that draws a material type, given what the material and
// the mesh offer. Types whose effect needs something absent fall back to a
// type that still shows the rest of the material.
E_MATERIAL_TYPE IrrlichtType(int type, bool hasLayer1, bool meshHasTangents) {
    switch (type) {
    case kModulate2X:
        return EMT_LIGHTMAP_LIGHTING_M2;
    case kModulate4X:
        return EMT_LIGHTMAP_LIGHTING_M4;
    case kDetailMapped:
        return EMT_DETAIL_MAP;
    case kAdd:
        return EMT_TRANSPARENT_ADD_COLOR;
    case kVertexAlpha:
        return EMT_TRANSPARENT_VERTEX_ALPHA;
    case kAlpha:
        return EMT_TRANSPARENT_ALPHA_CHANNEL;
    // Irrlicht's masked type multiplies the texture's alpha by the vertex
    // alpha, which the unlit preview mesh has at one half: nothing would pass.
    // The alpha channel type takes the texture's alpha alone; its alpha test
    // at one half (see ToIrrlicht) cuts the same mask.
    case kMasked:
        return EMT_TRANSPARENT_ALPHA_CHANNEL;
    // With one texture only, that texture is the reflection.
    case kReflection:
        return hasLayer1 ? EMT_REFLECTION_2_LAYER : EMT_SPHERE_MAP;
    case kReflectionAlpha:
        return EMT_TRANSPARENT_REFLECTION_2_LAYER;
    // Without shaders or tangent vertices the colour map still shows.
    case kNormalMapped:
    case kParallaxMapped: {
        const int bump = meshHasTangents ? BumpMaterialType(type == kParallaxMapped) : -1;
        return bump >= 0 ? static_cast<E_MATERIAL_TYPE>(bump) : EMT_SOLID;
    }
    default:
        return EMT_SOLID;
    }
}

// The vertex layout a material type draws with. On tangent vertices the
// renderers feed the tangent to the second texture layer as its coordinates,
// and Burning's Video reads the second layer's coordinates from the second
// set only (it crashes on plain vertices); so the types with a second layer
// mapped like the first get two coordinate sets, the bump types tangents, and
// the rest plain vertices.
E_VERTEX_TYPE VertexLayout(int type) {
    switch (type) {
    case kModulate2X:
    case kModulate4X:
    case kDetailMapped:
        return EVT_2TCOORDS;
    case kNormalMapped:
    case kParallaxMapped:
        return EVT_TANGENTS;
    default:
        return EVT_STANDARD;
    }
}

irr::scene::IMesh* MeshOf(irr::scene::ISceneNode* node) {
    if (node->getType() != irr::scene::ESNT_MESH)
        return nullptr;
    return static_cast<irr::scene::IMeshSceneNode*>(node)->getMesh();
}

bool MeshHasLayout(irr::scene::IMesh* mesh, E_VERTEX_TYPE layout) {
    if (!mesh || mesh->getMeshBufferCount() == 0)
        return false;
    for (irr::u32 i = 0; i < mesh->getMeshBufferCount(); ++i)
        if (mesh->getMeshBuffer(i)->getVertexType() != layout)
            return false;
    return true;
}

// Gives a mesh node's mesh the vertex layout. The node's materials start again
// from the mesh's; the caller sets them.
void UseVertexLayout(irr::scene::ISceneNode* node, E_VERTEX_TYPE layout) {
    irr::scene::IMesh* mesh = MeshOf(node);
    if (!mesh || MeshHasLayout(mesh, layout))
        return;
    irr::scene::IMeshManipulator* manipulator = Scene()->getMeshManipulator();
    irr::scene::IMesh* copy = layout == EVT_TANGENTS   ? manipulator->createMeshWithTangents(mesh)
                              : layout == EVT_2TCOORDS ? manipulator->createMeshWith2TCoords(mesh)
                                                       : manipulator->createMeshWith1TCoords(mesh);
    if (!copy)
        return;
    static_cast<irr::scene::IMeshSceneNode*>(node)->setMesh(copy);
    copy->drop();
}

} // namespace

void ToIrrlicht(const Material& m, ITexture* layer0, ITexture* layer1, bool meshHasTangents,
                SMaterial& out) {
    out.MaterialType = IrrlichtType(m.type, layer1 != nullptr, meshHasTangents);
    // Just under one half, so that an alpha of 128 of 255 is kept.
    constexpr float kMaskThreshold = 0.49f;
    out.MaterialTypeParam = m.type == kMasked ? kMaskThreshold : m.param;
    // Empty layers that the type's drawing reads take neutral stand-ins: the
    // 2x and 4x modulation happens on the second layer, so plain white there
    // still shows the brightening; the bump shaders read both layers.
    const bool modulates = m.type == kModulate2X || m.type == kModulate4X;
    const bool bumps =
        out.MaterialType != EMT_SOLID && (m.type == kNormalMapped || m.type == kParallaxMapped);
    out.setTexture(0, layer0 ? layer0 : bumps ? WhiteTexture() : nullptr);
    out.setTexture(1, layer1      ? layer1
                      : modulates ? WhiteTexture()
                      : bumps     ? FlatNormalTexture()
                                  : nullptr);

    out.AmbientColor = SColor(static_cast<irr::u32>(m.ambient));
    // The colours' alpha is not the material's opacity: a new material's
    // colours have alpha 0 and picked ones 255, and lit, the diffuse alpha
    // becomes the surface's. Transparency comes from the texture or the
    // vertices, as the type says.
    out.DiffuseColor = SColor(static_cast<irr::u32>(m.diffuse) | 0xFF000000u);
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

int nq::nqNodeSetMaterial(nq_handle node, nq_handle material, int index) {
    irr::scene::ISceneNode* target = nq::FindNode(node);
    const nq::Material* m = nq::FindMaterial(material);
    if (!target || !m || index < 0)
        return 0;
    const irr::u32 count = target->getMaterialCount();
    // 0 sets every material of the node; n sets the n-th only.
    const irr::u32 first = index == 0 ? 0 : static_cast<irr::u32>(index - 1);
    const irr::u32 last = index == 0 ? count : first + 1;
    if (last > count)
        return 0;
    // Only a call for all of the node's materials may change its mesh.
    if (index == 0)
        nq::UseVertexLayout(target, nq::VertexLayout(m->type));
    irr::video::ITexture* layer0 = nq::TextureForDriver(m->textures[0]);
    irr::video::ITexture* layer1 = nq::TextureForDriver(m->textures[1]);
    const bool tangents = nq::MeshHasLayout(nq::MeshOf(target), irr::video::EVT_TANGENTS);
    for (irr::u32 i = first; i < last; ++i)
        nq::ToIrrlicht(*m, layer0, layer1, tangents, target->getMaterial(i));
    nq::HoldTextures(node, index, layer0, layer1);
    return 1;
}
