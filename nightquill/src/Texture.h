// Textures by handle. Images are decoded by the loader process (Loader.h) and
// kept by file identity: loading a file that has not changed since it was
// last loaded costs neither a decode nor an upload, and a file changed on disk
// is always decoded again. Every load gives a handle of its own; freeing one
// never takes a texture from another handle or from a node. Unused versions
// are kept within a bound, the least recently used going first. Internal to
// the engine library.
#pragma once

#include <string>

#include "nightquill.h"

namespace irr::video {
class ITexture;
} // namespace irr::video

namespace nq {

// Loads an image file (bmp, png, jpg, tga, pcx, psd) as a texture of the
// current driver. A relative name resolves against the current directory.
// The name is kept exactly as given. 0 when the file cannot be read or decoded,
// or its answer has not come `waitMs` after the file was handed to the loader
// (negative: waits for it; a load of the same file later finds the answer
// when it has come). Never throws.
nq_handle LoadTexture(const std::string& name, int waitMs = -1);

// Starts reading the file when no read of its current version is cached or
// under way, without waiting: a load of it after takes the picture.
void ReadTextureAhead(const std::string& name);

// Releases the handle; false when it names no texture. Nodes that draw with the
// texture keep it alive (see HoldTextures).
bool FreeTexture(nq_handle texture);

// The name the texture was loaded under; nullptr when the handle names none.
const std::string* TextureName(nq_handle texture);

// The texture for the current driver; nullptr when the handle names none or
// the texture cannot be made again after the driver changed (a display was
// opened after the texture was loaded: it is made again from the kept pixels).
irr::video::ITexture* TextureForDriver(nq_handle texture);

// 1 x 1 textures of the current driver that stand in for an empty layer: plain
// white, and a flat normal map (a normal straight out of the surface).
irr::video::ITexture* WhiteTexture();
irr::video::ITexture* FlatNormalTexture();

// Keeps the given textures alive while the node draws with them, replacing
// what was held for that node and material slot before; lets go of what was
// held for nodes that no longer exist.
void HoldTextures(nq_handle node, int slot, irr::video::ITexture* layer0,
                  irr::video::ITexture* layer1);

// Gives every texture and hold back to its device, just before the device is
// dropped; texture handles stay valid and are made again from the kept pixels
// when next used.
void ReleaseTextures();

// Releases everything and forgets every handle and cached image; nqLibFinish.
void ForgetTextures();

} // namespace nq
