// Reading mesh files through the engine's loader process (Loader.h), which
// sends the triangle lists back; this side checks everything it receives.
#include <string>

#include "Context.h"
#include "Loader.h"
#include "LoaderReply.h"
#include "MeshData.h"

namespace nq {
namespace {

// Meshes read for loads that did not wait, kept for the next load of each.
constexpr std::size_t kMaxArrivedMeshes = 4;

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
    const bool requested =
        loader::Request(wire::Kind::Mesh, file,
                        [file](std::string_view payload, const loader::FileIdentity& identity) {
                            MeshData data;
                            if (!loader::ParseMeshReply(payload, data))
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
