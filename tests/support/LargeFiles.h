// Image and mesh files of the sizes real assets have, written on the spot so
// that none is kept in the repository: photographs and paintings of 4096 x
// 4096 pixels and more, scanned meshes of a million triangles.
#pragma once

#include <filesystem>

namespace nqtest {

// An 8-bit RGB picture `side` pixels square, smooth colours with fine grain
// as a photograph has, so that it compresses as real pictures do. PNG with
// zlib's default level, as painting programs write it, unless `quick` (the
// fastest level: larger files, written in a fraction of the time); JPEG at
// quality 90.
void WriteLargePng(const std::filesystem::path& file, int side, bool quick = false);
void WriteLargeJpeg(const std::filesystem::path& file, int side);

// A text .x sphere of radius 1.5 in `slices` x `stacks` quads, with normals
// and texture coordinates: 2 * slices * (stacks - 1) triangles (1000 x 501
// gives 1,000,000).
void WriteSphereX(const std::filesystem::path& file, int slices, int stacks);
// The same sphere as a binary PLY file, written so that Irrlicht's reader
// (which swaps y and z and turns faces round) makes the same mesh of it.
void WriteSpherePly(const std::filesystem::path& file, int slices, int stacks);

} // namespace nqtest
