// Reading mesh files through the engine's loader process (Loader.h), which
// sends the triangle lists back; this side checks everything it receives.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "Context.h"
#include "Loader.h"
#include "MeshData.h"

namespace nq {
namespace {

// Meshes read for loads that did not wait, kept for the next load of each.
constexpr std::size_t kMaxArrivedMeshes = 4;

// Reads what the loader sent, checking every count and index.
class Reader {
  public:
    explicit Reader(const std::string& s) : s_(s) {}
    bool U32(std::uint32_t& v) { return Bytes(&v, sizeof v); }
    bool Bytes(void* to, std::size_t n) {
        if (s_.size() - at_ < n)
            return false;
        std::memcpy(to, s_.data() + at_, n);
        at_ += n;
        return true;
    }
    std::size_t Left() const { return s_.size() - at_; }

  private:
    const std::string& s_;
    std::size_t at_ = 0;
};

float Finite(float f) {
    return std::isfinite(f) ? f : 0.0f;
}

bool Parse(const std::string& answer, MeshData& mesh) {
    Reader in(answer);
    std::uint32_t buffers = 0;
    if (!in.U32(buffers) || buffers > wire::kMaxMeshCount)
        return false;
    for (std::uint32_t b = 0; b < buffers; ++b) {
        std::uint32_t vertexCount = 0, indexCount = 0;
        if (!in.U32(vertexCount) || !in.U32(indexCount) || vertexCount > wire::kMaxMeshCount ||
            indexCount > wire::kMaxMeshCount ||
            in.Left() < std::size_t(vertexCount) * sizeof(wire::WireVertex) + indexCount * 4ull)
            return false;
        MeshBufferData data;
        data.vertices.reserve(vertexCount);
        for (std::uint32_t i = 0; i < vertexCount; ++i) {
            wire::WireVertex w{};
            in.Bytes(&w, sizeof w);
            irr::video::S3DVertex v;
            v.Pos.set(Finite(w.position[0]), Finite(w.position[1]), Finite(w.position[2]));
            v.Normal.set(Finite(w.normal[0]), Finite(w.normal[1]), Finite(w.normal[2]));
            v.Color = irr::video::SColor(w.color);
            v.TCoords.set(Finite(w.texture[0]), Finite(w.texture[1]));
            data.vertices.push_back(v);
        }
        // Whole triangles whose corners all exist.
        data.indices.reserve(indexCount - indexCount % 3);
        for (std::uint32_t i = 0; i + 2 < indexCount; i += 3) {
            std::uint32_t t[3];
            in.Bytes(t, sizeof t);
            if (t[0] < vertexCount && t[1] < vertexCount && t[2] < vertexCount)
                data.indices.insert(data.indices.end(), t, t + 3);
        }
        for (std::uint32_t i = indexCount - indexCount % 3; i < indexCount; ++i) {
            std::uint32_t rest = 0;
            in.U32(rest);
        }
        if (!data.indices.empty())
            mesh.push_back(std::move(data));
    }
    return in.Left() == 0 && !mesh.empty();
}

} // namespace

bool ReadMeshFile(const char* path, MeshData& mesh, int waitMs) {
    mesh.clear();
    if (!path || !*path)
        return false;
    const std::string file = path;
    auto& arrived = Engine().arrivedMeshes;
    // The answer for the file as it is now, when it has come.
    const auto take = [&]() {
        loader::FileIdentity identity;
        const auto found = arrived.find(file);
        if (found == arrived.end() || !loader::Identify(file, identity) ||
            !(found->second.first == identity))
            return false;
        mesh = std::move(found->second.second);
        arrived.erase(found);
        return true;
    };
    if (take())
        return true;
    const bool requested = loader::Request(
        wire::Kind::Mesh, file, [file](std::string& payload, const loader::FileIdentity& identity) {
            MeshData data;
            if (!Parse(payload, data))
                return false;
            auto& kept = Engine().arrivedMeshes;
            // A few at most: a host that stopped asking for a file leaves
            // its mesh behind.
            if (kept.size() >= kMaxArrivedMeshes && !kept.count(file))
                kept.clear();
            kept[file] = {identity, std::move(data)};
            return true;
        });
    if (!requested)
        return false;
    loader::WaitFor(wire::Kind::Mesh, file, waitMs);
    return take();
}

} // namespace nq
