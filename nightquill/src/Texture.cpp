#include "Texture.h"

#include <filesystem>
#include <map>

#include "Engine.h"
#include "Ops.h"
#include "Handles.h"
#include "Material.h"

namespace nq {
namespace {

using irr::video::ITexture;
using irr::video::IVideoDriver;

// Larger files are not read: no texture of a sane size comes near this.
constexpr std::uintmax_t kMaxTextureFileSize = 256u << 20;

struct TextureRecord {
    std::string name; // as given to LoadTexture
    std::string path; // absolute, for loading again on another driver
    ITexture* texture = nullptr;
    IVideoDriver* driver = nullptr;
    irr::video::E_DRIVER_TYPE driverType = irr::video::EDT_NULL;
};

// The textures a node draws with, held (grabbed) so that freeing their handles
// does not pull them from under the node.
struct Hold {
    ITexture* textures[2] = {nullptr, nullptr};
    IVideoDriver* driver = nullptr;
    irr::video::E_DRIVER_TYPE driverType = irr::video::EDT_NULL;
};

HandleTable<TextureRecord>& Textures() {
    static HandleTable<TextureRecord> table;
    return table;
}

// By node and material slot.
std::map<std::pair<nq_handle, int>, Hold>& Holds() {
    static std::map<std::pair<nq_handle, int>, Hold> holds;
    return holds;
}

bool IsCurrent(IVideoDriver* driver, irr::video::E_DRIVER_TYPE type) {
    IVideoDriver* current = Driver();
    return driver && current == driver && current->getDriverType() == type;
}

// Opens an image file for Irrlicht's loaders (the name's extension picks the
// loader; the loaders also sniff the content). Irrlicht's own file reader, not
// a memory file: some loaders seek before the start of very short files, which
// a memory file would turn into a read before its buffer.
irr::io::IReadFile* OpenImageFile(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path fsPath(path);
    if (!std::filesystem::is_regular_file(fsPath, ec))
        return nullptr;
    const std::uintmax_t size = std::filesystem::file_size(fsPath, ec);
    if (ec || size == 0 || size > kMaxTextureFileSize)
        return nullptr;
    return FileSystem()->createAndOpenFile(path.c_str());
}

// A texture of the current driver made from the file; its cache name is unique,
// so that Irrlicht never hands back an earlier load of the same file.
ITexture* MakeTexture(const std::string& path) {
    static unsigned long serial = 0;
    IVideoDriver* driver = Driver();
    if (!driver)
        return nullptr;
    irr::io::IReadFile* file = OpenImageFile(path);
    if (!file)
        return nullptr;
    irr::video::IImage* image = driver->createImageFromFile(file);
    file->drop();
    if (!image)
        return nullptr;
    const std::string cacheName = "nq#" + std::to_string(++serial) + ":" + path;
    ITexture* texture = nullptr;
    const auto size = image->getDimension();
    if (size.Width > 0 && size.Height > 0)
        texture = driver->addTexture(cacheName.c_str(), image);
    image->drop();
    return texture;
}

void Release(Hold& hold) {
    if (!IsCurrent(hold.driver, hold.driverType))
        return; // died with its device
    for (ITexture*& t : hold.textures) {
        if (t)
            t->drop();
        t = nullptr;
    }
}

} // namespace

nq_handle LoadTexture(const std::string& name) {
    if (name.empty())
        return 0;
    AtDeviceDrop(&ReleaseTextures);
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(name, ec);
    if (ec)
        return 0;
    TextureRecord record;
    record.name = name;
    record.path = absolute.lexically_normal().string();
    record.texture = MakeTexture(record.path);
    if (!record.texture)
        return 0;
    record.driver = Driver();
    record.driverType = record.driver->getDriverType();
    return Textures().Add(std::move(record));
}

bool FreeTexture(nq_handle texture) {
    TextureRecord* record = Textures().Find(texture);
    if (!record)
        return false;
    if (record->texture && IsCurrent(record->driver, record->driverType))
        record->driver->removeTexture(record->texture);
    Textures().Remove(texture);
    return true;
}

const std::string* TextureName(nq_handle texture) {
    TextureRecord* record = Textures().Find(texture);
    return record ? &record->name : nullptr;
}

ITexture* TextureForDriver(nq_handle texture) {
    TextureRecord* record = Textures().Find(texture);
    if (!record)
        return nullptr;
    if (!IsCurrent(record->driver, record->driverType)) {
        // The texture belonged to a driver that has been replaced; whatever
        // it was is gone with that driver. Load the file again.
        record->texture = MakeTexture(record->path);
        record->driver = Driver();
        record->driverType =
            record->driver ? record->driver->getDriverType() : irr::video::EDT_NULL;
    }
    return record->texture;
}

// A 1 x 1 texture of one colour, made once per driver (which keeps it).
ITexture* PlainTexture(const char* name, irr::video::SColor color) {
    IVideoDriver* driver = Driver();
    if (!driver)
        return nullptr;
    if (ITexture* found = driver->findTexture(name))
        return found;
    irr::video::IImage* image =
        driver->createImage(irr::video::ECF_A8R8G8B8, irr::core::dimension2d<irr::u32>(1, 1));
    if (!image)
        return nullptr;
    image->setPixel(0, 0, color);
    ITexture* texture = driver->addTexture(name, image);
    image->drop();
    return texture;
}

ITexture* WhiteTexture() {
    return PlainTexture("nq#white", irr::video::SColor(255, 255, 255, 255));
}

ITexture* FlatNormalTexture() {
    return PlainTexture("nq#flat-normal", irr::video::SColor(255, 128, 128, 255));
}

void HoldTextures(nq_handle node, int slot, ITexture* layer0, ITexture* layer1) {
    AtDeviceDrop(&ReleaseTextures);
    Hold hold;
    hold.driver = Driver();
    if (hold.driver)
        hold.driverType = hold.driver->getDriverType();
    hold.textures[0] = layer0;
    hold.textures[1] = layer1;
    for (ITexture* t : hold.textures)
        if (t)
            t->grab();
    auto& holds = Holds();
    const auto key = std::make_pair(node, slot);
    if (auto it = holds.find(key); it != holds.end())
        Release(it->second);
    holds[key] = hold;
    for (auto it = holds.begin(); it != holds.end();) {
        if (FindNode(it->first.first)) {
            ++it;
        } else {
            Release(it->second);
            it = holds.erase(it);
        }
    }
}

void ReleaseTextures() {
    // Every device is still alive here: each object goes back to its own.
    for (auto& [key, hold] : Holds())
        for (ITexture* t : hold.textures)
            if (t)
                t->drop();
    Holds().clear();
    Textures().ForEach([](nq_handle, TextureRecord& record) {
        if (record.texture && record.driver)
            record.driver->removeTexture(record.texture);
        // The handle stays; its file is loaded again on the next device.
        record.texture = nullptr;
        record.driver = nullptr;
    });
}

} // namespace nq

namespace nq {

nq_handle nqTextureLoad(const char* file, int flags) {
    const nq_handle texture = file ? nq::LoadTexture(file) : 0;
    const bool keepName = !texture && file && *file && (flags & NQ_TEXTURE_KEEP_NAME);
    return keepName ? nq::AddNamedTexture(file) : texture;
}

int nqTextureFree(nq_handle texture) {
    return nq::FreeTexture(texture) || nq::FreeNamedTexture(texture) ? 1 : 0;
}

const char* nqTextureFile(nq_handle texture) {
    const std::string* name = nq::AnyTextureName(texture);
    return name ? name->c_str() : "";
}

} // namespace nq
