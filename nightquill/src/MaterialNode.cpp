// How a material draws: its record turned into Irrlicht material settings, and
// nqNodeSetMaterial, which puts those settings on a scene node.
#include <algorithm>

#include "Engine.h"
#include "FrameState.h"
#include "Material.h"
#include "MaterialShaders.h"
#include "MeshData.h"
#include "Ops.h"
#include "SphereMap.h"
#include "Texture.h"
#include "VertexGlow.h"

namespace nq {
namespace {

using namespace irr::video;

// How a material type draws with the current driver: the Irrlicht type and
// what goes in the two texture layers.
struct Drawing {
    E_MATERIAL_TYPE type = EMT_SOLID;
    ITexture* layers[2] = {nullptr, nullptr};
    // How much brighter than the material's emissive, ambient and diffuse
    // colours the surface is lit (a stand-in for a modulation the renderer
    // lacks).
    float brighten = 1.0f;
};

bool SoftwareRenderer() {
    return DisplayDriverType() == irr::video::EDT_BURNINGSVIDEO;
}

// In the software renderer an untextured additive material glows by its
// vertex colours (see VertexGlow.h).
bool GlowsByVertices(const Material& m, ITexture* layer0) {
    return m.type == NQ_MATERIAL_ADD && !layer0 && SoftwareRenderer();
}

// Whether the surface is lit; a glow in the vertex colours is drawn as they
// are.
bool Lit(const Material& m, ITexture* layer0) {
    return !(m.flags & NQ_FLAG_FULLBRIGHT) && !GlowsByVertices(m, layer0);
}

bool Fogged(const Material& m) {
    return (m.flags & NQ_FLAG_FOG) != 0;
}

// Whether the material has a specular highlight.
bool Highlight(const Material& m) {
    return m.shininess > 0.0f && (static_cast<irr::u32>(m.specular) & 0xFFFFFFu) != 0;
}

// A type of our own per-pixel lit shaders, or -1 where the driver runs none or
// the material wants flat shading, which only the fixed pipeline gives. A
// plain material's light worked out per vertex looks as it does per pixel
// where it has no highlight (diffuse light varies slowly over a triangle), or
// on a dense mesh (triangles of a pixel or two in the preview): the fixed
// pipeline draws it for much less.
int LitType(const Material& m, ITexture* layer0, LitKind kind, bool denseMesh) {
    const bool perVertexAlike =
        kind == LitKind::kPlain && !Fogged(m) && (denseMesh || !Highlight(m));
    if ((m.flags & NQ_FLAG_FLAT_SHADED) || perVertexAlike)
        return -1;
    return LitMaterialType(kind, Lit(m, layer0), Fogged(m));
}

// The glow's colour: the material's light where the light falls straight on
// it, dimmed as a whole (keeping its hue) where a channel would pass white.
SColorf GlowColour(const Material& m) {
    const SColorf ambient = Scene() ? Scene()->getAmbientLight() : SColorf(0, 0, 0);
    const SColorf e(SColor(static_cast<irr::u32>(m.emissive)));
    const SColorf a(SColor(static_cast<irr::u32>(m.ambient)));
    const SColorf d(SColor(static_cast<irr::u32>(m.diffuse)));
    SColorf c(e.r + a.r * ambient.r + d.r, e.g + a.g * ambient.g + d.g,
              e.b + a.b * ambient.b + d.b);
    const float brightest = std::max({c.r, c.g, c.b});
    if (brightest > 1.0f)
        c = SColorf(c.r / brightest, c.g / brightest, c.b / brightest);
    return c;
}

// Types whose effect needs something absent fall back to a type that still
// shows the rest of the material.
Drawing DrawingOf(const Material& m, ITexture* layer0, ITexture* layer1, bool meshHasTangents,
                  bool denseMesh) {
    Drawing d;
    d.layers[0] = layer0;
    d.layers[1] = layer1;
    // The lit shaders read layer 0 always: white stands in for an empty one.
    const auto lit = [&](LitKind kind, E_MATERIAL_TYPE fallback) {
        const int type = LitType(m, layer0, kind, denseMesh);
        d.type = type >= 0 ? static_cast<E_MATERIAL_TYPE>(type) : fallback;
        if (type >= 0 && !d.layers[0])
            d.layers[0] = WhiteTexture();
    };
    switch (m.type) {
    // The 2x and 4x modulation happens on the second layer, so plain white
    // there still shows the brightening.
    case NQ_MATERIAL_MODULATE_2X:
    case NQ_MATERIAL_MODULATE_4X:
        // The software renderer's own 2x and 4x modulation brightens the
        // light past white; without a second layer, brighter material
        // colours give the same picture, clamped as the screen does.
        if (!d.layers[1] && SoftwareRenderer()) {
            d.brighten = m.type == NQ_MATERIAL_MODULATE_2X ? 2.0f : 4.0f;
            d.type = EMT_SOLID;
            break;
        }
        if (!d.layers[1])
            d.layers[1] = WhiteTexture();
        if (m.type == NQ_MATERIAL_MODULATE_2X)
            lit(LitKind::kModulate2X, EMT_LIGHTMAP_LIGHTING_M2);
        else
            lit(LitKind::kModulate4X, EMT_LIGHTMAP_LIGHTING_M4);
        break;
    case NQ_MATERIAL_DETAIL_MAPPED:
        d.type = EMT_DETAIL_MAP;
        break;
    case NQ_MATERIAL_ADD:
        lit(LitKind::kGlow, EMT_TRANSPARENT_ADD_COLOR);
        if (GlowsByVertices(m, layer0))
            d.type = EMT_SOLID;
        break;
    case NQ_MATERIAL_VERTEX_ALPHA:
        d.type = EMT_TRANSPARENT_VERTEX_ALPHA;
        break;
    case NQ_MATERIAL_ALPHA:
        d.type = EMT_TRANSPARENT_ALPHA_CHANNEL;
        break;
    // Irrlicht's masked type multiplies the texture's alpha by the vertex
    // alpha, which the unlit preview mesh has at one half: nothing would pass.
    // The alpha channel type takes the texture's alpha alone; its alpha test
    // at one half (see ToIrrlicht) cuts the same mask.
    case NQ_MATERIAL_MASKED:
        d.type = EMT_TRANSPARENT_ALPHA_CHANNEL;
        break;
    // The reflection is layer 1, sphere-mapped (see SphereMap.h), over the
    // lit colour map in layer 0. With one texture only, that texture is the
    // reflection, over white.
    case NQ_MATERIAL_REFLECTION:
    case NQ_MATERIAL_REFLECTION_ALPHA: {
        if (!layer1) {
            d.layers[1] = layer0;
            d.layers[0] = WhiteTexture();
        }
        const bool alpha = m.type == NQ_MATERIAL_REFLECTION_ALPHA;
        if (!d.layers[1]) {
            if (alpha)
                d.type = EMT_TRANSPARENT_VERTEX_ALPHA;
            else
                lit(LitKind::kPlain, EMT_SOLID);
            break;
        }
        // The software renderer draws even its own transparent reflection
        // opaque (and with texture coordinates that go wrong): the opaque
        // one with ours is the nearest it shows. OpenGL's fixed pipeline
        // (for flat shading) keeps the transparency with its own mapping.
        const E_MATERIAL_TYPE fixed = alpha && !SoftwareRenderer()
                                          ? EMT_TRANSPARENT_REFLECTION_2_LAYER
                                          : EMT_LIGHTMAP_LIGHTING;
        lit(alpha ? LitKind::kReflectionAlpha : LitKind::kReflection, fixed);
        break;
    }
    // Without shaders or tangent vertices the colour map still shows. The
    // bump shaders read both layers.
    case NQ_MATERIAL_NORMAL_MAPPED:
    case NQ_MATERIAL_PARALLAX_MAPPED: {
        int bump = meshHasTangents
                       ? BumpMaterialType(m.type == NQ_MATERIAL_PARALLAX_MAPPED, Lit(m, layer0))
                       : -1;
        if (bump < 0 && meshHasTangents && SoftwareRenderer())
            bump = EMT_NORMAL_MAP_SOLID;
        if (bump < 0) {
            d.layers[1] = nullptr;
            lit(LitKind::kPlain, EMT_SOLID);
            break;
        }
        d.type = static_cast<E_MATERIAL_TYPE>(bump);
        if (!d.layers[0])
            d.layers[0] = WhiteTexture();
        if (!d.layers[1])
            d.layers[1] = FlatNormalTexture();
        break;
    }
    default:
        lit(LitKind::kPlain, EMT_SOLID);
        break;
    }
    return d;
}

// The vertex layout a material type draws with. On tangent vertices the
// renderers feed the tangent to the second texture layer as its coordinates,
// and Burning's Video reads the second layer's coordinates from the second
// set only (it crashes on plain vertices); so the types with a second layer
// mapped like the first get two coordinate sets, the bump types tangents, and
// the rest plain vertices.
E_VERTEX_TYPE VertexLayout(int type) {
    switch (type) {
    case NQ_MATERIAL_MODULATE_2X:
    case NQ_MATERIAL_MODULATE_4X:
    case NQ_MATERIAL_DETAIL_MAPPED:
    case NQ_MATERIAL_REFLECTION:
    case NQ_MATERIAL_REFLECTION_ALPHA:
        return EVT_2TCOORDS;
    case NQ_MATERIAL_NORMAL_MAPPED:
    case NQ_MATERIAL_PARALLAX_MAPPED:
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

std::size_t TriangleCount(irr::scene::IMesh* mesh) {
    std::size_t triangles = 0;
    for (irr::u32 i = 0; mesh && i < mesh->getMeshBufferCount(); ++i)
        triangles += mesh->getMeshBuffer(i)->getIndexCount() / 3;
    return triangles;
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
    const IrrRef<irr::scene::IMesh> copy =
        layout == EVT_TANGENTS
            ? WithTangents(mesh)
            : IrrRef<irr::scene::IMesh>::Adopt(layout == EVT_2TCOORDS
                                                   ? manipulator->createMeshWith2TCoords(mesh)
                                                   : manipulator->createMeshWith1TCoords(mesh));
    if (!copy)
        return;
    copy->setHardwareMappingHint(irr::scene::EHM_STATIC);                // as BuildMesh's
    static_cast<irr::scene::IMeshSceneNode*>(node)->setMesh(copy.Get()); // takes its own reference
}

SColor Brighter(SColor c, float factor) {
    const auto scale = [&](irr::u32 v) {
        return static_cast<irr::u32>(std::min(255.0f, static_cast<float>(v) * factor + 0.5f));
    };
    return SColor(c.getAlpha(), scale(c.getRed()), scale(c.getGreen()), scale(c.getBlue()));
}

} // namespace

void ToIrrlicht(const Material& m, ITexture* layer0, ITexture* layer1, bool meshHasTangents,
                bool denseMesh, SMaterial& out) {
    const Drawing drawing = DrawingOf(m, layer0, layer1, meshHasTangents, denseMesh);
    out.MaterialType = drawing.type;
    // Just under one half, so that an alpha of 128 of 255 is kept.
    constexpr float kMaskThreshold = 0.49f;
    out.MaterialTypeParam = m.type == NQ_MATERIAL_MASKED ? kMaskThreshold : m.param;
    out.setTexture(0, drawing.layers[0]);
    out.setTexture(1, drawing.layers[1]);

    out.AmbientColor = Brighter(SColor(static_cast<irr::u32>(m.ambient)), drawing.brighten);
    // The colours' alpha is not the material's opacity: a new material's
    // colours have alpha 0 and picked ones 255, and lit, the diffuse alpha
    // becomes the surface's. Transparency comes from the texture or the
    // vertices, as the type says.
    out.DiffuseColor =
        Brighter(SColor(static_cast<irr::u32>(m.diffuse) | 0xFF000000u), drawing.brighten);
    out.EmissiveColor = Brighter(SColor(static_cast<irr::u32>(m.emissive)), drawing.brighten);
    out.SpecularColor = SColor(static_cast<irr::u32>(m.specular));
    out.Shininess = m.shininess;
    // Lighting takes the material's own colours. The vertex alpha types take
    // their transparency from the vertex colours, which then stand in for
    // the diffuse colour.
    const bool vertexAlpha =
        m.type == NQ_MATERIAL_VERTEX_ALPHA || m.type == NQ_MATERIAL_REFLECTION_ALPHA;
    out.ColorMaterial = vertexAlpha ? ECM_DIFFUSE : ECM_NONE;

    // The shaders' variants were chosen for these two.
    out.Lighting = Lit(m, layer0);
    out.GouraudShading = !(m.flags & NQ_FLAG_FLAT_SHADED);
    out.FogEnable = Fogged(m);
    out.BackfaceCulling = !(m.flags & NQ_FLAG_NO_CULL);
    // The software renderer draws wireframe lines in black whatever the
    // material: a material with a texture shows it on a solid surface there
    // instead.
    out.Wireframe = (m.flags & NQ_FLAG_WIREFRAME) && !(SoftwareRenderer() && (layer0 || layer1));
    out.ZBuffer = (m.flags & NQ_FLAG_NO_Z_DEPTH) ? ECFN_NEVER : ECFN_LESSEQUAL;
    out.ZWriteEnable = !(m.flags & NQ_FLAG_NO_Z_WRITE);
    out.setFlag(EMF_ANISOTROPIC_FILTER, (m.flags & NQ_FLAG_ANISOTROPIC) != 0);
}

} // namespace nq

int nq::nqNodeSetMaterial(nq_handle node, nq_handle material, int index) {
    irr::scene::ISceneNode* target = nq::FindNode(node);
    const nq::Material* m = nq::FindMaterial(material);
    if (!target || !m || index < 0)
        return 0;
    nq::frame::Invalidate(); // whatever the settings compare like, draw them anew
    const irr::u32 count = target->getMaterialCount();
    // 0 sets every material of the node; n sets the n-th only.
    const irr::u32 first = index == 0 ? 0 : static_cast<irr::u32>(index - 1);
    const irr::u32 last = index == 0 ? count : first + 1;
    if (last > count)
        return 0;
    // Only a call for all of the node's materials may change its mesh.
    irr::video::ITexture* layer0 = nq::TextureForDriver(m->textures[0]);
    irr::video::ITexture* layer1 = nq::TextureForDriver(m->textures[1]);
    const bool glows = nq::GlowsByVertices(*m, layer0);
    if (index == 0) {
        // The mesh's own colours come back before it may be copied.
        if (!glows)
            nq::UseVertexGlow(target, nullptr);
        nq::UseVertexLayout(target, nq::VertexLayout(m->type));
        nq::UseSphereMap(target, m->type == NQ_MATERIAL_REFLECTION ||
                                     m->type == NQ_MATERIAL_REFLECTION_ALPHA);
    }
    irr::scene::IMesh* mesh = nq::MeshOf(target);
    const bool tangents = nq::MeshHasLayout(mesh, irr::video::EVT_TANGENTS);
    const bool dense = nq::TriangleCount(mesh) >= nq::kDenseMeshTriangles;
    for (irr::u32 i = first; i < last; ++i)
        nq::ToIrrlicht(*m, layer0, layer1, tangents, dense, target->getMaterial(i));
    if (index == 0 && glows) {
        const irr::video::SColorf glow = nq::GlowColour(*m);
        nq::UseVertexGlow(target, &glow);
    }
    nq::HoldTextures(node, index, layer0, layer1);
    return 1;
}
