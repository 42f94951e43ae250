// Meshes: loading, vertex colours, mesh nodes.
#include <algorithm>
#include <cmath>

#include "Engine.h"
#include "Ops.h"
#include "Handles.h"
#include "IrrRef.h"
#include "MeshData.h"
#include "Nodes.h"

namespace nq {
namespace {

HandleTable<MeshData>& Meshes() {
    static HandleTable<MeshData> meshes;
    return meshes;
}

MeshData* FindMesh(nq_handle mesh) {
    return mesh ? Meshes().Find(mesh) : nullptr;
}

// Where a preview mesh goes: its vertices are moved by offset and then
// scaled by scale about the origin.
struct Placement {
    irr::core::vector3df offset{0.0f, 0.0f, 0.0f};
    float scale = 1.0f;

    irr::video::S3DVertexTangents Place(irr::video::S3DVertexTangents v) const {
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
    float radius = 0.0f;
    for (const MeshBufferData& part : data)
        for (irr::u32 i : part.indices)
            radius = std::max(radius, part.vertices[i].Pos.getDistanceFrom(centre));
    placement.offset = -centre;
    if (std::isfinite(radius) && radius > 1e-6f)
        placement.scale = kFramedRadius / radius;
    return placement;
}

// Buffers of up to 65535 vertices use 16-bit indices, larger ones 32-bit.
irr::scene::IMeshBuffer* BuildBuffer(const MeshBufferData& data, const Placement& placement) {
    if (data.vertices.size() <= 0xffff) {
        auto* buffer = new irr::scene::SMeshBufferTangents();
        buffer->Vertices.reallocate(data.vertices.size());
        for (const auto& v : data.vertices)
            buffer->Vertices.push_back(placement.Place(v));
        buffer->Indices.reallocate(data.indices.size());
        for (irr::u32 i : data.indices)
            buffer->Indices.push_back(static_cast<irr::u16>(i));
        return buffer;
    }
    auto* buffer =
        new irr::scene::CDynamicMeshBuffer(irr::video::EVT_TANGENTS, irr::video::EIT_32BIT);
    buffer->getVertexBuffer().reallocate(data.vertices.size());
    for (const auto& v : data.vertices)
        buffer->getVertexBuffer().push_back(placement.Place(v));
    buffer->getIndexBuffer().reallocate(data.indices.size());
    for (irr::u32 i : data.indices)
        buffer->getIndexBuffer().push_back(i);
    return buffer;
}

} // namespace

irr::scene::SMesh* BuildMesh(const MeshData& data) {
    auto* scene = Scene();
    if (!scene || data.empty())
        return nullptr;
    const Placement placement = Framing(data);
    auto* mesh = new irr::scene::SMesh();
    for (const MeshBufferData& part : data) {
        irr::scene::IMeshBuffer* buffer = BuildBuffer(part, placement);
        scene->getMeshManipulator()->recalculateTangents(buffer, false, true, false);
        buffer->recalculateBoundingBox();
        mesh->addMeshBuffer(buffer);
        buffer->drop();
    }
    mesh->recalculateBoundingBox();
    return mesh;
}

void ClearMeshes() {
    Meshes().Clear();
}

} // namespace nq

// 0 for a path that is not a readable file, or a file no mesh loader reads
// or that holds no triangles.
nq_handle nq::nqMeshLoad(const char* file) {
    nq::MeshData mesh;
    if (!nq::ReadMeshFile(file, mesh))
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

// A node showing a tangent-space copy of the mesh, so that normal and
// parallax map materials can be put on it, framed like the sample sphere:
// centred on the origin, as large as it (see Framing). The node holds its
// own copy: it stays valid after nqMeshFree.
nq_handle nq::nqMeshNode(nq_handle mesh, nq_handle parent, int /*a*/, int /*b*/) {
    const nq::MeshData* m = nq::FindMesh(mesh);
    auto* parentNode = nq::ParentNode(parent);
    if (!m || !parentNode)
        return 0;
    auto built = nq::IrrRef<irr::scene::SMesh>::Adopt(nq::BuildMesh(*m));
    if (!built)
        return 0;
    return nq::AddNode(nq::Scene()->addMeshSceneNode(built.Get(), parentNode));
}
