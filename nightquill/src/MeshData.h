// Meshes as the engine keeps them: plain triangle lists, read from a file by
// the engine's loader process so that a malformed file cannot harm the engine.
#pragma once

#include <irrlicht.h>

#include <vector>

#include "IrrRef.h"

namespace nq {

struct MeshBufferData {
    std::vector<irr::video::S3DVertex> vertices;
    std::vector<irr::u32> indices; // triangle list, each index below vertices.size()
};

using MeshData = std::vector<MeshBufferData>;

// The first frame of the mesh file's triangle lists, without materials (the
// textures a mesh file names are not loaded). Irrlicht's loaders run in the
// loader process, since some of them crash, overrun or run out of memory on
// malformed files; false when the file cannot be read as a mesh or holds no
// triangles, or its answer has not come within `waitMs` (negative: waits for
// it; a read of the same file later takes the answer when it has come).
// Never throws.
bool ReadMeshFile(const char* path, MeshData& mesh, int waitMs = -1);

// A new Irrlicht mesh of the data in plain vertices, framed for the preview:
// the bounding sphere of its triangles centred on the origin with the sample
// sphere's radius (1.5). Empty when it holds nothing. Buffers of more than
// 65535 vertices use 32-bit indices.
IrrRef<irr::scene::IMesh> BuildMesh(const MeshData& mesh);

// A copy of the mesh in tangent vertices, with the same indices (16 or 32
// bits as the buffer had them) and smoothed tangents worked out, so that the
// normal and parallax map materials can be put on it. Empty for none.
IrrRef<irr::scene::IMesh> WithTangents(irr::scene::IMesh* mesh);

} // namespace nq
