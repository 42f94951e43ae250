#include "Decode.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "LoaderProtocol.h"

namespace nq::loader {
namespace {

class DescriptorFile : public irr::io::IReadFile {
  public:
    DescriptorFile(int fd, long size, const std::string& name)
        : fd_(fd), name_(name.c_str()), size_(size > 0 ? size : 0) {}

    irr::s32 read(void* buffer, irr::u32 sizeToRead) override {
        if (!buffer || pos_ >= size_)
            return 0;
        const std::size_t want =
            std::min<std::size_t>(sizeToRead, static_cast<std::size_t>(size_ - pos_));
        std::size_t got = 0;
        while (got < want) {
            const ssize_t n = pread(fd_, static_cast<char*>(buffer) + got, want - got,
                                    static_cast<off_t>(pos_ + static_cast<long>(got)));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        pos_ += static_cast<long>(got);
        return static_cast<irr::s32>(got);
    }

    bool seek(long finalPos, bool relativeMovement) override {
        long target = finalPos;
        if (relativeMovement && __builtin_add_overflow(pos_, finalPos, &target))
            return false;
        if (target < 0 || target > size_)
            return false;
        pos_ = target;
        return true;
    }

    long getSize() const override { return size_; }
    long getPos() const override { return pos_; }
    const irr::io::path& getFileName() const override { return name_; }

  private:
    int fd_;
    irr::io::path name_;
    long size_;
    long pos_ = 0;
};

void Put(std::string& out, const void* data, std::size_t size) {
    out.append(static_cast<const char*>(data), size);
}

void PutU32(std::string& out, std::uint32_t v) {
    Put(out, &v, sizeof v);
}

// Converts one row of the image's own format to A8R8G8B8.
void ConvertRow(const irr::video::IImage& image, irr::u32 y, const irr::u8* row,
                std::uint32_t* out) {
    const irr::u32 width = image.getDimension().Width;
    switch (image.getColorFormat()) {
    case irr::video::ECF_A8R8G8B8:
        std::memcpy(out, row, std::size_t(width) * 4);
        return;
    case irr::video::ECF_R8G8B8:
        for (irr::u32 x = 0; x < width; ++x, row += 3)
            out[x] = 0xff000000u | (std::uint32_t(row[0]) << 16) | (std::uint32_t(row[1]) << 8) |
                     row[2];
        return;
    case irr::video::ECF_A1R5G5B5:
    case irr::video::ECF_R5G6B5:
        for (irr::u32 x = 0; x < width; ++x, row += 2) {
            irr::u16 v;
            std::memcpy(&v, row, sizeof v);
            out[x] = image.getColorFormat() == irr::video::ECF_A1R5G5B5
                         ? irr::video::A1R5G5B5toA8R8G8B8(v)
                         : irr::video::R5G6B5toA8R8G8B8(v);
        }
        return;
    default:
        for (irr::u32 x = 0; x < width; ++x)
            out[x] = image.getPixel(x, y).color;
        return;
    }
}

} // namespace

irr::IrrlichtDevice* CreateDecodingDevice() {
    irr::SIrrlichtCreationParameters params;
    params.DriverType = irr::video::EDT_NULL;
    params.LoggingLevel = irr::ELL_NONE;
    return irr::createDeviceEx(params);
}

irr::io::IReadFile* CreateDescriptorFile(int fd, long size, const std::string& name) {
    return new DescriptorFile(fd, size, name);
}

bool DecodeImage(irr::IrrlichtDevice* device, irr::io::IReadFile* file, std::string& payload) {
    payload.clear();
    if (!device || !file)
        return false;
    irr::video::IImage* image = device->getVideoDriver()->createImageFromFile(file);
    if (!image)
        return false;
    const auto size = image->getDimension();
    const std::uint64_t pixels = std::uint64_t(size.Width) * size.Height;
    // A loader whose sizes overflowed made a buffer smaller than its
    // dimensions: read nothing from it.
    const std::uint64_t rowBytes = std::uint64_t(size.Width) * image->getBytesPerPixel();
    const bool sane = size.Width > 0 && size.Height > 0 && size.Width <= wire::kMaxImageSide &&
                      size.Height <= wire::kMaxImageSide && 8 + pixels * 4 <= wire::kMaxPayload &&
                      image->getBytesPerPixel() > 0 && image->getPitch() >= rowBytes &&
                      std::uint64_t(image->getPitch()) * size.Height ==
                          image->getImageDataSizeInBytes();
    const auto* data = sane ? static_cast<const irr::u8*>(image->lock()) : nullptr;
    if (data) {
        payload.reserve(8 + pixels * 4);
        PutU32(payload, size.Width);
        PutU32(payload, size.Height);
        payload.resize(8 + pixels * 4);
        auto* out = reinterpret_cast<std::uint32_t*>(payload.data() + 8);
        for (irr::u32 y = 0; y < size.Height; ++y)
            ConvertRow(*image, y, data + std::size_t(y) * image->getPitch(),
                       out + std::size_t(y) * size.Width);
        image->unlock();
    }
    image->drop();
    return data != nullptr;
}

bool DecodeMesh(irr::IrrlichtDevice* device, irr::io::IReadFile* file, std::string& payload) {
    payload.clear();
    if (!device || !file)
        return false;
    irr::scene::ISceneManager* scene = device->getSceneManager();
    irr::scene::IAnimatedMesh* animated = scene->getMesh(file);
    irr::scene::IMesh* mesh = animated ? animated->getMesh(0) : nullptr;
    bool ok = mesh != nullptr && mesh->getMeshBufferCount() <= wire::kMaxMeshCount;
    std::uint64_t total = 4;
    bool anyTriangle = false;
    for (irr::u32 b = 0; ok && b < mesh->getMeshBufferCount(); ++b) {
        const irr::scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
        total += 8 + std::uint64_t(buffer->getVertexCount()) * sizeof(wire::WireVertex) +
                 std::uint64_t(buffer->getIndexCount()) * 4;
        ok = total <= wire::kMaxPayload && buffer->getVertexCount() <= wire::kMaxMeshCount &&
             buffer->getIndexCount() <= wire::kMaxMeshCount;
        anyTriangle = anyTriangle || buffer->getIndexCount() >= 3;
    }
    ok = ok && anyTriangle;
    if (ok) {
        payload.reserve(total);
        PutU32(payload, mesh->getMeshBufferCount());
        for (irr::u32 b = 0; b < mesh->getMeshBufferCount(); ++b) {
            const irr::scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
            const irr::u32 vertexCount = buffer->getVertexCount();
            const irr::u32 indexCount = buffer->getIndexCount();
            PutU32(payload, vertexCount);
            PutU32(payload, indexCount);
            const auto* bytes = static_cast<const irr::u8*>(buffer->getVertices());
            const irr::u32 pitch = irr::video::getVertexPitchFromType(buffer->getVertexType());
            for (irr::u32 i = 0; i < vertexCount; ++i) {
                // Every vertex type starts with the fields of S3DVertex.
                const auto& v =
                    *reinterpret_cast<const irr::video::S3DVertex*>(bytes + std::size_t(i) * pitch);
                const wire::WireVertex w{{v.Pos.X, v.Pos.Y, v.Pos.Z},
                                         {v.Normal.X, v.Normal.Y, v.Normal.Z},
                                         v.Color.color,
                                         {v.TCoords.X, v.TCoords.Y}};
                Put(payload, &w, sizeof w);
            }
            const bool wide = buffer->getIndexType() == irr::video::EIT_32BIT;
            for (irr::u32 i = 0; i < indexCount; ++i)
                PutU32(payload, wide ? reinterpret_cast<const irr::u32*>(buffer->getIndices())[i]
                                     : buffer->getIndices()[i]);
        }
    }
    // The loader keeps nothing from one file to the next.
    if (animated)
        scene->getMeshCache()->removeMesh(animated);
    device->getVideoDriver()->removeAllTextures();
    if (!ok)
        payload.clear();
    return ok;
}

} // namespace nq::loader
