#include "Texture.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "Context.h"
#include "Engine.h"
#include "Handles.h"
#include "IrrRef.h"
#include "Loader.h"
#include "LoaderReply.h"
#include "Material.h"
#include "Ops.h"

namespace nq {
namespace {

using irr::video::ITexture;
using irr::video::IVideoDriver;

// Unused versions of files the cache keeps, at most, for the next load of
// the same file (Apply frees both layers' textures and loads them again),
// counted in textures and in bytes of texture.
constexpr std::size_t kMaxIdleEntries = 32;
constexpr std::size_t kMaxIdleBytes = std::size_t(96) << 20;
// How long an answer that no load waited for is kept for the load that asks
// for it next.
constexpr auto kAwaitedFor = std::chrono::seconds(10);

// One version of one image file and its texture on the current driver.
// Shared by every handle loaded from that version.
struct Entry {
    std::string path; // absolute and normal
    loader::FileIdentity identity;
    // While no display is open, the loader's payload (width, height, then
    // A8R8G8B8 pixels), so that the display that opens gets the texture
    // without decoding; empty otherwise.
    std::string image;
    irr::u32 width = 0, height = 0;
    ITexture* texture = nullptr; // in the driver's texture list
    IVideoDriver* driver = nullptr;
    irr::video::E_DRIVER_TYPE driverType = irr::video::EDT_NULL;
    int handles = 0;
    unsigned long long lastUse = 0;
    // Read for a load that did not wait for it: kept from Trim until a load
    // takes it or a while has passed, so that the host's next load finds it.
    std::chrono::steady_clock::time_point awaitedUntil{};
};

struct TextureRecord {
    std::string name; // as given to LoadTexture
    std::shared_ptr<Entry> entry;
};

// The textures a node draws with, held (a reference of our own) so that
// freeing their handles does not pull them from under the node. Every hold
// is given back (ReleaseTextures) before its device is dropped.
struct Hold {
    IrrRef<ITexture> textures[2];
};

} // namespace

// The engine context's part of the textures.
struct TextureStore {
    HandleTable<TextureRecord> textures;
    // The latest version of each file that was loaded, by path.
    std::map<std::string, std::shared_ptr<Entry>> cache;
    // By node and material slot.
    std::map<std::pair<nq_handle, int>, Hold> holds;
};

void Destroy(TextureStore* store) {
    delete store;
}

Owned<TextureStore> NewTextureStore() {
    return Owned<TextureStore>(new TextureStore());
}

namespace {

HandleTable<TextureRecord>& Textures() {
    return Engine().textures->textures;
}

std::map<std::string, std::shared_ptr<Entry>>& Cache() {
    return Engine().textures->cache;
}

unsigned long long NextUse() {
    static unsigned long long tick = 0;
    return ++tick;
}

std::map<std::pair<nq_handle, int>, Hold>& Holds() {
    return Engine().textures->holds;
}

bool IsCurrent(IVideoDriver* driver, irr::video::E_DRIVER_TYPE type) {
    IVideoDriver* current = Driver();
    return driver && current == driver && current->getDriverType() == type;
}

// Takes the entry's texture out of its driver. Nodes that hold it keep it
// until they let go.
void Unload(Entry& entry) {
    if (entry.texture && IsCurrent(entry.driver, entry.driverType))
        entry.driver->removeTexture(entry.texture);
    entry.texture = nullptr;
    entry.driver = nullptr;
}

// Whether the driver's texture of a picture of these sides keeps them and its
// A8R8G8B8 form, and has mipmap levels: then it takes the levels the loader
// made, instead of making them itself on the drawing thread. Only Irrlicht's
// OpenGL textures take levels so.
bool TakesMipLevels(IVideoDriver& driver, std::uint32_t width, std::uint32_t height) {
    using irr::video::ETCF_ALWAYS_16_BIT;
    using irr::video::ETCF_ALWAYS_32_BIT;
    const auto flag = [&](irr::video::E_TEXTURE_CREATION_FLAG f) {
        return driver.getTextureCreationFlag(f);
    };
    const auto powerOfTwo = [](std::uint32_t side) { return (side & (side - 1)) == 0; };
    const auto most = driver.getMaxTextureSize();
    const bool fullColour =
        flag(ETCF_ALWAYS_32_BIT) ||
        !(flag(ETCF_ALWAYS_16_BIT) || flag(irr::video::ETCF_OPTIMIZED_FOR_SPEED));
    const bool sameSides = (powerOfTwo(width) && powerOfTwo(height)) ||
                           (driver.queryFeature(irr::video::EVDF_TEXTURE_NPOT) &&
                            flag(irr::video::ETCF_ALLOW_NON_POWER_2));
    return driver.getDriverType() == irr::video::EDT_OPENGL &&
           flag(irr::video::ETCF_CREATE_MIP_MAPS) && !flag(irr::video::ETCF_NO_ALPHA_CHANNEL) &&
           fullColour && sameSides && width <= most.Width && height <= most.Height;
}

// A texture of the current driver from an image reply's payload (A8R8G8B8
// pixels, perhaps with their mipmap levels); its driver name is unique, so
// that Irrlicht never hands back another version of the file.
bool MakeTexture(Entry& entry, std::string_view payload) {
    const char* pixels = payload.data() + 8;
    static unsigned long serial = 0;
    entry.texture = nullptr;
    entry.driver = nullptr;
    IVideoDriver* driver = Driver();
    if (!driver)
        return false;
    const auto image = IrrRef<irr::video::IImage>::Adopt(driver->createImageFromData(
        irr::video::ECF_A8R8G8B8, irr::core::dimension2d<irr::u32>(entry.width, entry.height),
        const_cast<char*>(pixels), true, false));
    if (!image)
        return false;
    const std::string name = "nq#" + std::to_string(++serial) + ":" + entry.path;
    std::uint32_t width = 0, height = 0;
    bool withLevels = false;
    void* levels = nullptr;
    if (loader::ImageReplySize(payload, width, height, &withLevels) && withLevels &&
        TakesMipLevels(*driver, width, height))
        levels = const_cast<char*>(pixels) + std::size_t(width) * height * 4;
    entry.texture = driver->addTexture(name.c_str(), image.Get(), levels);
    if (!entry.texture)
        return false;
    entry.driver = driver;
    entry.driverType = driver->getDriverType();
    return true;
}

// Takes the loader's image payload, checked (dimensions that the bytes
// received hold exactly), as the entry's texture. The pixels are kept only
// while no display is open: the display that opens next gets its texture
// from them. A display's textures are made from the payload directly.
bool TakeImage(std::string_view payload, Entry& entry) {
    std::uint32_t width = 0, height = 0;
    if (!loader::ImageReplySize(payload, width, height))
        return false;
    entry.width = width;
    entry.height = height;
    entry.image.clear();
    if (!DisplayIsOpen())
        entry.image = std::string(payload);
    return MakeTexture(entry, payload);
}

// The entry's texture on the current driver: made from the kept pixels, or
// from the file decoded again, when the driver changed since it was made.
ITexture* Upload(Entry& entry) {
    if (entry.texture && IsCurrent(entry.driver, entry.driverType))
        return entry.texture;
    if (entry.image.size() >= 8) {
        MakeTexture(entry, entry.image);
        if (DisplayIsOpen())
            std::string().swap(entry.image);
        return entry.texture;
    }
    loader::FileIdentity identity;
    loader::Load(
        wire::Kind::Image, entry.path,
        [&entry](std::string_view payload, const loader::FileIdentity&) {
            return TakeImage(payload, entry);
        },
        identity);
    return entry.texture;
}

// Keeps the unused entries within bounds, the least recently used going first.
void Trim() {
    auto& cache = Cache();
    std::vector<std::map<std::string, std::shared_ptr<Entry>>::iterator> idle;
    std::size_t bytes = 0;
    const auto size = [](const Entry& e) { return std::size_t(e.width) * e.height * 4; };
    const auto now = std::chrono::steady_clock::now();
    for (auto it = cache.begin(); it != cache.end(); ++it)
        if (it->second->handles == 0 && it->second->awaitedUntil <= now) {
            idle.push_back(it);
            bytes += size(*it->second);
        }
    std::sort(idle.begin(), idle.end(),
              [](const auto& a, const auto& b) { return a->second->lastUse < b->second->lastUse; });
    for (std::size_t i = 0; i < idle.size(); ++i) {
        if (idle.size() - i <= kMaxIdleEntries && bytes <= kMaxIdleBytes)
            break;
        bytes -= size(*idle[i]->second);
        Unload(*idle[i]->second);
        cache.erase(idle[i]);
    }
}

// Takes a loader's answer for a version of the file as the cached entry of
// that file. The version it replaces lives on with the handles that use it.
bool Arrived(const std::string& path, std::string_view payload,
             const loader::FileIdentity& identity) {
    auto entry = std::make_shared<Entry>();
    entry->path = path;
    entry->identity = identity;
    if (!TakeImage(payload, *entry))
        return false;
    entry->awaitedUntil = std::chrono::steady_clock::now() + kAwaitedFor;
    auto& cache = Cache();
    const auto found = cache.find(path);
    if (found != cache.end()) {
        if (found->second->handles == 0)
            Unload(*found->second);
        found->second = entry;
    } else {
        cache.emplace(path, entry);
    }
    return true;
}

// The cached entry of the file as it is now; nullptr while no answer for that
// version has come. A new or changed file is handed to a loader, and waited
// for until `waitMs` after it was handed over (negative: until it is read).
std::shared_ptr<Entry> Lookup(const std::string& path, int waitMs) {
    const auto current = [&path]() -> std::shared_ptr<Entry> {
        loader::FileIdentity identity;
        if (!loader::Identify(path, identity))
            return nullptr;
        const auto found = Cache().find(path);
        return found != Cache().end() && found->second->identity == identity ? found->second
                                                                             : nullptr;
    };
    if (auto entry = current())
        return entry;
    const bool requested =
        loader::Request(wire::Kind::Image, path,
                        [path](std::string_view payload, const loader::FileIdentity& identity) {
                            return Arrived(path, payload, identity);
                        });
    if (!requested)
        return nullptr;
    loader::WaitFor(wire::Kind::Image, path, waitMs);
    return current();
}

} // namespace

// The path a texture's file is cached by; empty when there is none.
std::string CachePath(const std::string& name) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(name, ec);
    return name.empty() || ec ? std::string() : absolute.lexically_normal().string();
}

void ReadTextureAhead(const std::string& name) {
    try {
        const std::string path = CachePath(name);
        if (!path.empty())
            Lookup(path, 0);
    } catch (...) {
        // out of memory: the load that follows reads the file itself
    }
}

nq_handle LoadTexture(const std::string& name, int waitMs) {
    try {
        AtDeviceDrop(&ReleaseTextures);
        const std::string path = CachePath(name);
        if (path.empty())
            return 0;
        std::shared_ptr<Entry> entry = Lookup(path, waitMs);
        if (!entry || !Upload(*entry)) {
            Trim();
            return 0;
        }
        ++entry->handles;
        entry->lastUse = NextUse();
        entry->awaitedUntil = {};
        const nq_handle handle = Textures().Add(TextureRecord{name, entry});
        Trim();
        return handle;
    } catch (...) {
        return 0;
    }
}

bool FreeTexture(nq_handle texture) {
    TextureRecord* record = Textures().Find(texture);
    if (!record)
        return false;
    std::shared_ptr<Entry> entry = std::move(record->entry);
    Textures().Remove(texture);
    if (entry && --entry->handles == 0) {
        entry->lastUse = NextUse();
        const auto cached = Cache().find(entry->path);
        if (cached == Cache().end() || cached->second != entry) {
            Unload(*entry); // an older version of the file: nobody asks for it again
        } else {
            try {
                Trim();
            } catch (...) {
                // Out of memory: the cache stays as it is until the next load.
            }
        }
    }
    return true;
}

const std::string* TextureName(nq_handle texture) {
    TextureRecord* record = Textures().Find(texture);
    return record ? &record->name : nullptr;
}

ITexture* TextureForDriver(nq_handle texture) {
    TextureRecord* record = Textures().Find(texture);
    if (!record || !record->entry)
        return nullptr;
    try {
        // After the driver changed, the kept pixels make the texture again.
        return Upload(*record->entry);
    } catch (...) {
        return nullptr;
    }
}

// A 1 x 1 texture of one colour, made once per driver (which keeps it).
ITexture* PlainTexture(const char* name, irr::video::SColor color) {
    IVideoDriver* driver = Driver();
    if (!driver)
        return nullptr;
    if (ITexture* found = driver->findTexture(name))
        return found;
    const auto image = IrrRef<irr::video::IImage>::Adopt(
        driver->createImage(irr::video::ECF_A8R8G8B8, irr::core::dimension2d<irr::u32>(1, 1)));
    if (!image)
        return nullptr;
    image->setPixel(0, 0, color);
    return driver->addTexture(name, image.Get());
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
    hold.textures[0] = IrrRef<ITexture>::Share(layer0);
    hold.textures[1] = IrrRef<ITexture>::Share(layer1);
    auto& holds = Holds();
    holds[std::make_pair(node, slot)] = std::move(hold);
    for (auto it = holds.begin(); it != holds.end();) {
        if (FindNode(it->first.first))
            ++it;
        else
            it = holds.erase(it);
    }
}

void ReleaseTextures() {
    // Every device is still alive here: each object goes back to its own.
    Holds().clear();
    // Entries stay with their pixels: the next device gets their textures
    // again without decoding.
    const auto release = [](Entry& entry) {
        if (entry.texture && entry.driver)
            entry.driver->removeTexture(entry.texture);
        entry.texture = nullptr;
        entry.driver = nullptr;
    };
    for (auto& [path, entry] : Cache())
        release(*entry);
    Textures().ForEach([&](nq_handle, TextureRecord& record) {
        if (record.entry)
            release(*record.entry);
    });
}

void ForgetTextures() {
    ReleaseTextures();
    Textures().Clear();
    Cache().clear();
}

} // namespace nq

namespace nq {

nq_handle nqTextureLoad(const char* file, int flags) {
    if (flags & NQ_TEXTURE_READ_AHEAD) {
        if (file)
            nq::ReadTextureAhead(file);
        return 0;
    }
    // While the host asks after pending reads, the answer is waited for only
    // briefly: a large file arrives later, and the next load of it finds it
    // read (see nqLoadPending).
    const int wait = nq::loader::AnswerWaitMs();
    const nq_handle texture = file ? nq::LoadTexture(file, wait) : 0;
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

// The picture's own size in pixels, as decoded (the flags are reserved: 0);
// 0 for a handle that names no texture or a texture that keeps a name only.
int nqTextureWidth(nq_handle texture, int /*flags*/) {
    const TextureRecord* record = Textures().Find(texture);
    return record && record->entry ? static_cast<int>(record->entry->width) : 0;
}

int nqTextureHeight(nq_handle texture, int /*flags*/) {
    const TextureRecord* record = Textures().Find(texture);
    return record && record->entry ? static_cast<int>(record->entry->height) : 0;
}

} // namespace nq
