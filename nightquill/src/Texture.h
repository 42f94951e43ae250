// Textures by handle. Every load reads the file again and makes a texture of
// its own, so two handles of the same file are independent and a file changed
// on disk shows at the next load. Internal to the engine library.
#pragma once

#include <string>

#include "nightquill.h"

namespace irr::video {
class ITexture;
} // namespace irr::video

namespace nq {

// Loads an image file (bmp, png, jpg, tga, pcx, psd) as a texture of the
// current driver. A relative name resolves against the current directory.
// The name is kept exactly as given. 0 when the file cannot be read or decoded.
nq_handle LoadTexture(const std::string& name);

// Releases the handle; 0 when it names no texture. Nodes that draw with the
// texture keep it alive (see HoldTextures).
bool FreeTexture(nq_handle texture);

// The name the texture was loaded under; nullptr when the handle names none.
const std::string* TextureName(nq_handle texture);

// The texture for the current driver; nullptr when the handle names none or
// the texture cannot be made again after the driver changed (a display was
// opened after the texture was loaded).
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
// dropped; texture handles stay valid and load their files again when next used.
void ReleaseTextures();

} // namespace nq
