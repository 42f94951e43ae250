// Meshes: loading, vertex colours, mesh nodes.
#include <algorithm>
#include <cmath>

#include "Context.h"
#include "Engine.h"
#include "Handles.h"
#include "IrrRef.h"
#include "Loader.h"
#include "MeshData.h"
#include "Nodes.h"
#include "Ops.h"

namespace nq {
namespace {

HandleTable<MeshData>& Meshes() {
    return Engine().meshes;
}

MeshData* FindMesh(nq_handle mesh) {
    return mesh ? Meshes().Find(mesh) : nullptr;
}

// Where a preview mesh goes: its vertices are moved by offset and then
// scaled by scale about the origin.
struct Placement {
    irr::core::vector3df offset{0.0f, 0.0f, 0.0f};
    float scale = 1.0f;

    irr::video::S3DVertex Place(irr::video::S3DVertex v) const {
        v.Pos = (v.Pos + offset) * scale;
        return v;
    }
};

// The radius every preview mesh is framed to: that of the sample sphere, so
// any mesh shows whole and about as large as it at the default zoom.
constexpr float kFramedRadius = 1.5f;

// Centres the bounding sphere of the vertices the triangles use on the
// origin and scales it to kFramedRadius. The sphere's centre is the middle
// of their bounding box, so a mesh centred on the origin (the sample sphere)
// keeps its place, and a round mesh of that radius keeps its size. A mesh
// that is a single point is only moved.
Placement Framing(const MeshData& data) {
    irr::core::aabbox3df box;
    bool any = false;
    for (const MeshBufferData& part : data) {
        for (irr::u32 i : part.indices) {
            const irr::core::vector3df& p = part.vertices[i].Pos;
            if (any) {
                box.addInternalPoint(p);
            } else {
                box.reset(p);
                any = true;
            }
        }
    }
    Placement placement;
    if (!any)
        return placement;
    const irr::core::vector3df centre = box.getCenter();
    float radiusSquared = 0.0f;
    for (const MeshBufferData& part : data)
        for (irr::u32 i : part.indices)
            radiusSquared = std::max(radiusSquared, part.vertices[i].Pos.getDistanceFromSQ(centre));
    const float radius = std::sqrt(radiusSquared);
    placement.offset = -centre;
    if (std::isfinite(radius) && radius > 1e-6f)
        placement.scale = kFramedRadius / radius;
    return placement;
}

// Irrlicht's arrays filled in place: sized once, then written, rather than
// grown an element at a time.
template <typename To, typename From, typename Convert>
void Fill(irr::core::array<To>& to, const std::vector<From>& from, Convert convert) {
    to.set_used(static_cast<irr::u32>(from.size()));
    for (std::size_t i = 0; i < from.size(); ++i)
        to[static_cast<irr::u32>(i)] = convert(from[i]);
}

// Buffers of up to 65535 vertices use 16-bit indices, larger ones 32-bit.
irr::scene::IMeshBuffer* BuildBuffer(const MeshBufferData& data, const Placement& placement) {
    const auto place = [&](const irr::video::S3DVertex& v) { return placement.Place(v); };
    if (data.vertices.size() <= 0xffff) {
        auto* buffer = new irr::scene::SMeshBuffer();
        Fill(buffer->Vertices, data.vertices, place);
        Fill(buffer->Indices, data.indices, [](irr::u32 i) { return static_cast<irr::u16>(i); });
        return buffer;
    }
    auto* buffer =
        new irr::scene::CDynamicMeshBuffer(irr::video::EVT_STANDARD, irr::video::EIT_32BIT);
    irr::scene::IVertexBuffer& vertices = buffer->getVertexBuffer();
    vertices.set_used(static_cast<irr::u32>(data.vertices.size()));
    auto* to = static_cast<irr::video::S3DVertex*>(vertices.pointer());
    for (std::size_t i = 0; i < data.vertices.size(); ++i)
        to[i] = place(data.vertices[i]);
    irr::scene::IIndexBuffer& indices = buffer->getIndexBuffer();
    indices.set_used(static_cast<irr::u32>(data.indices.size()));
    std::copy(data.indices.begin(), data.indices.end(), static_cast<irr::u32*>(indices.pointer()));
    return buffer;
}

// Tangent vertices with the buffer's own vertex data and indices.
irr::scene::IMeshBuffer* TangentBuffer(irr::scene::IMeshBuffer* from) {
    const irr::u32 vertexCount = from->getVertexCount();
    const auto* bytes = static_cast<const irr::u8*>(from->getVertices());
    const irr::u32 pitch = irr::video::getVertexPitchFromType(from->getVertexType());
    // Every vertex type starts with the fields of S3DVertex.
    const auto vertex = [&](irr::u32 i) {
        const auto& v =
            *reinterpret_cast<const irr::video::S3DVertex*>(bytes + std::size_t(i) * pitch);
        return irr::video::S3DVertexTangents(v.Pos, v.Normal, v.Color, v.TCoords);
    };
    const irr::u32 indexCount = from->getIndexCount();
    irr::scene::IMeshBuffer* built = nullptr;
    if (from->getIndexType() == irr::video::EIT_16BIT) {
        auto* buffer = new irr::scene::SMeshBufferTangents();
        buffer->Vertices.set_used(vertexCount);
        for (irr::u32 i = 0; i < vertexCount; ++i)
            buffer->Vertices[i] = vertex(i);
        buffer->Indices.set_used(indexCount);
        std::copy(from->getIndices(), from->getIndices() + indexCount, buffer->Indices.pointer());
        built = buffer;
    } else {
        auto* buffer =
            new irr::scene::CDynamicMeshBuffer(irr::video::EVT_TANGENTS, irr::video::EIT_32BIT);
        buffer->getVertexBuffer().set_used(vertexCount);
        auto* to = static_cast<irr::video::S3DVertexTangents*>(buffer->getVertexBuffer().pointer());
        for (irr::u32 i = 0; i < vertexCount; ++i)
            to[i] = vertex(i);
        buffer->getIndexBuffer().set_used(indexCount);
        const auto* indices = reinterpret_cast<const irr::u32*>(from->getIndices());
        std::copy(indices, indices + indexCount,
                  static_cast<irr::u32*>(buffer->getIndexBuffer().pointer()));
        built = buffer;
    }
    built->getMaterial() = from->getMaterial();
    return built;
}

} // namespace

IrrRef<irr::scene::IMesh> BuildMesh(const MeshData& data) {
    if (!Scene() || data.empty())
        return {};
    const Placement placement = Framing(data);
    auto* mesh = new irr::scene::SMesh();
    auto held = IrrRef<irr::scene::IMesh>::Adopt(mesh);
    for (const MeshBufferData& part : data) {
        const auto buffer = IrrRef<irr::scene::IMeshBuffer>::Adopt(BuildBuffer(part, placement));
        buffer->recalculateBoundingBox();
        mesh->addMeshBuffer(buffer.Get()); // the mesh takes a reference of its own
    }
    mesh->recalculateBoundingBox();
    // Kept on the card where the driver can: a large mesh is not sent again
    // at every frame (changed vertices are marked dirty where they change).
    mesh->setHardwareMappingHint(irr::scene::EHM_STATIC);
    return held;
}

IrrRef<irr::scene::IMesh> WithTangents(irr::scene::IMesh* from) {
    auto* scene = Scene();
    if (!scene || !from)
        return {};
    auto* mesh = new irr::scene::SMesh();
    auto held = IrrRef<irr::scene::IMesh>::Adopt(mesh);
    for (irr::u32 b = 0; b < from->getMeshBufferCount(); ++b) {
        const auto buffer =
            IrrRef<irr::scene::IMeshBuffer>::Adopt(TangentBuffer(from->getMeshBuffer(b)));
        scene->getMeshManipulator()->recalculateTangents(buffer.Get(), false, true, false);
        buffer->recalculateBoundingBox();
        mesh->addMeshBuffer(buffer.Get()); // the mesh takes a reference of its own
    }
    mesh->recalculateBoundingBox();
    return held;
}

} // namespace nq

// 0 for a path that is not a readable file, or a file no mesh loader reads
// or that holds no triangles. While the host asks after pending reads, also 0
// while the loader is still reading the file: a later load of it takes the
// mesh when it has come (see nqLoadPending).
nq_handle nq::nqMeshLoad(const char* file) {
    nq::MeshData mesh;
    if (!nq::ReadMeshFile(file, mesh, nq::loader::AnswerWaitMs()))
        return 0;
    return nq::Meshes().Add(std::move(mesh));
}

int nq::nqMeshFree(nq_handle mesh) {
    return nq::Meshes().Remove(mesh) ? 1 : 0;
}

// Gives every vertex the colour, alpha included. Nodes made from the mesh
// before keep their colours.
int nq::nqMeshVerticesColor(nq_handle mesh, nq_color color, int /*mode*/) {
    nq::MeshData* m = nq::FindMesh(mesh);
    if (!m)
        return 0;
    const irr::video::SColor c(static_cast<irr::u32>(color));
    for (auto& buffer : *m)
        for (auto& v : buffer.vertices)
            v.Color = c;
    return 1;
}

// A node showing a copy of the mesh framed like the sample sphere: centred on
// the origin, as large as it (see Framing). The node holds its own copy: it
// stays valid after nqMeshFree. Tangents are worked out only when a material
// that needs them is put on the node (see nqNodeSetMaterial).
nq_handle nq::nqMeshNode(nq_handle mesh, nq_handle parent, int /*a*/, int /*b*/) {
    const nq::MeshData* m = nq::FindMesh(mesh);
    auto* parentNode = nq::ParentNode(parent);
    if (!m || !parentNode)
        return 0;
    const auto built = nq::BuildMesh(*m);
    if (!built)
        return 0;
    return nq::AddNode(nq::Scene()->addMeshSceneNode(built.Get(), parentNode));
}
