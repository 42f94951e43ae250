// Decoding one file with Irrlicht's image or mesh loaders into the payload of
// a loader reply. Used by the loader process; holds nothing between calls, so
// it can also be driven directly (for instance by a fuzzer).
#pragma once

#include <irrlicht.h>

#include <string>

namespace nq::loader {

// A windowless device whose loaders do the decoding (Irrlicht's null driver:
// no window, no X connection). nullptr when it cannot be made.
irr::IrrlichtDevice* CreateDecodingDevice();

// An Irrlicht file over the first `size` bytes of an open descriptor, read
// with pread. It never seeks outside them, so a loader that asks for a
// position before the start or past the end is told no. `name` is what
// getFileName reports (its extension picks the loader). Takes no ownership
// of the descriptor.
irr::io::IReadFile* CreateDescriptorFile(int fd, long size, const std::string& name);

// The image as width, height and A8R8G8B8 pixels (see LoaderProtocol.h);
// false when no loader can read it or it is larger than a reply may be.
bool DecodeImage(irr::IrrlichtDevice* device, irr::io::IReadFile* file, std::string& payload);

// The first frame of the mesh as triangle lists, without materials; false
// when no loader reads it, it holds no triangles or it is too large.
bool DecodeMesh(irr::IrrlichtDevice* device, irr::io::IReadFile* file, std::string& payload);

} // namespace nq::loader
