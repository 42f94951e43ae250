// Meshes: loading, vertex colours, mesh nodes.
#include <sys/stat.h>
#include <unistd.h>

#include "Engine.h"
#include "Export.h"
#include "Handles.h"
#include "IrrRef.h"
#include "Nodes.h"

namespace nq {
namespace {

// A loaded mesh: a static copy of the file's first frame, owned by the
// engine alone (not Irrlicht's mesh cache), without textures.
HandleTable<IrrRef<irr::scene::SMesh>>& Meshes() {
    static HandleTable<IrrRef<irr::scene::SMesh>> meshes;
    return meshes;
}

irr::scene::SMesh* FindMesh(nq_handle mesh) {
    auto* found = mesh ? Meshes().Find(mesh) : nullptr;
    return found ? found->Get() : nullptr;
}

bool IsReadableFile(const char* path) {
    struct stat info {};
    return path && *path && stat(path, &info) == 0 && S_ISREG(info.st_mode) &&
           access(path, R_OK) == 0;
}

// The textures a mesh file names are left out: they belong to the driver's
// texture cache (of a device that may be replaced), and the preview draws
// the mesh with a material of its own.
void DropTextures(irr::scene::IMesh* mesh) {
    for (irr::u32 b = 0; b < mesh->getMeshBufferCount(); ++b) {
        irr::video::SMaterial& material = mesh->getMeshBuffer(b)->getMaterial();
        for (irr::u32 layer = 0; layer < irr::video::MATERIAL_MAX_TEXTURES; ++layer)
            material.setTexture(layer, nullptr);
    }
}

} // namespace

void ClearMeshes() { Meshes().Clear(); }

} // namespace nq

// 0 for a path that is not a readable file, or a file no mesh loader reads
// or that holds no geometry.
nq_handle nqMeshLoad(const char* file) {
    auto* scene = nq::Scene();
    if (!scene || !nq::IsReadableFile(file)) return 0;
    irr::scene::IAnimatedMesh* animated = scene->getMesh(file);
    if (!animated) return 0;
    irr::scene::IMesh* frame = animated->getMeshBufferCount() || animated->getFrameCount()
                                   ? animated->getMesh(0)
                                   : nullptr;
    irr::scene::SMesh* copy = frame ? scene->getMeshManipulator()->createMeshCopy(frame) : nullptr;
    // Loaded afresh every time; the cache would keep every mesh until the end.
    scene->getMeshCache()->removeMesh(animated);
    auto owned = nq::IrrRef<irr::scene::SMesh>::Adopt(copy);
    if (!owned || owned->getMeshBufferCount() == 0) return 0;
    nq::DropTextures(copy);
    copy->recalculateBoundingBox();
    return nq::Meshes().Add(std::move(owned));
}

int nqMeshFree(nq_handle mesh) { return nq::Meshes().Remove(mesh) ? 1 : 0; }

// Gives every vertex the colour, alpha included. Nodes made from the mesh
// before keep their colours.
int nqMeshVerticesColor(nq_handle mesh, nq_color color, int /*mode*/) {
    auto* m = nq::FindMesh(mesh);
    auto* scene = nq::Scene();
    if (!m || !scene) return 0;
    scene->getMeshManipulator()->setVertexColors(m, irr::video::SColor(static_cast<irr::u32>(color)));
    m->setDirty(irr::scene::EBT_VERTEX);
    return 1;
}

// A node showing a tangent-space copy of the mesh, so that normal and
// parallax map materials can be put on it. The node holds its own copy: it
// stays valid after nqMeshFree.
nq_handle nqMeshNode(nq_handle mesh, nq_handle parent, int /*a*/, int /*b*/) {
    auto* m = nq::FindMesh(mesh);
    auto* parentNode = nq::ParentNode(parent);
    if (!m || !parentNode) return 0;
    auto* scene = nq::Scene();
    auto tangents =
        nq::IrrRef<irr::scene::IMesh>::Adopt(scene->getMeshManipulator()->createMeshWithTangents(m));
    if (!tangents) return 0;
    return nq::AddNode(scene->addMeshSceneNode(tangents.Get(), parentNode));
}
