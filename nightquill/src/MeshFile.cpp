// Reading mesh files in a child process. The child loads the file with a
// windowless Irrlicht device of its own (it must not touch the parent's X
// connection or GL context) and sends the triangle lists back through a
// pipe; the parent checks everything it receives.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "MeshData.h"

namespace nq {
namespace {

// What travels through the pipe, per vertex.
struct WireVertex {
    float position[3];
    float normal[3];
    std::uint32_t color;
    float texture[2];
};

constexpr std::uint32_t maxCount = 1u << 24;           // vertices or indices per buffer
constexpr std::size_t maxBytes = std::size_t(1) << 30; // whole answer
constexpr auto timeLimit = std::chrono::seconds(10);

void Put(std::string& out, const void* data, std::size_t size) {
    out.append(static_cast<const char*>(data), size);
}

void PutU32(std::string& out, std::uint32_t v) {
    Put(out, &v, sizeof v);
}

// The first frame of the mesh as triangle lists; runs in the child.
std::string LoadAndSerialize(const char* path) {
    irr::SIrrlichtCreationParameters params;
    params.DriverType = irr::video::EDT_NULL;
    params.LoggingLevel = irr::ELL_NONE;
    irr::IrrlichtDevice* device = irr::createDeviceEx(params);
    if (!device)
        return {};
    irr::scene::IAnimatedMesh* animated = device->getSceneManager()->getMesh(path);
    irr::scene::IMesh* mesh = animated ? animated->getMesh(0) : nullptr;
    if (!mesh)
        return {};
    std::string out;
    PutU32(out, mesh->getMeshBufferCount());
    for (irr::u32 b = 0; b < mesh->getMeshBufferCount(); ++b) {
        const irr::scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
        const irr::u32 vertexCount = buffer->getVertexCount();
        const irr::u32 indexCount = buffer->getIndexCount();
        PutU32(out, vertexCount);
        PutU32(out, indexCount);
        const auto* bytes = static_cast<const irr::u8*>(buffer->getVertices());
        const irr::u32 pitch = irr::video::getVertexPitchFromType(buffer->getVertexType());
        for (irr::u32 i = 0; i < vertexCount; ++i) {
            // Every vertex type starts with the fields of S3DVertex.
            const auto& v = *reinterpret_cast<const irr::video::S3DVertex*>(bytes + i * pitch);
            const WireVertex w{{v.Pos.X, v.Pos.Y, v.Pos.Z},
                               {v.Normal.X, v.Normal.Y, v.Normal.Z},
                               v.Color.color,
                               {v.TCoords.X, v.TCoords.Y}};
            Put(out, &w, sizeof w);
        }
        const bool wide = buffer->getIndexType() == irr::video::EIT_32BIT;
        for (irr::u32 i = 0; i < indexCount; ++i)
            PutU32(out, wide ? reinterpret_cast<const irr::u32*>(buffer->getIndices())[i]
                             : buffer->getIndices()[i]);
    }
    return out;
}

// Limits the child's address space to what it has plus a margin, so that a
// header claiming gigabytes fails in the child instead of exhausting memory.
void LimitChildMemory() {
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        unsigned long pages = 0;
        if (std::fscanf(statm, "%lu", &pages) == 1) {
            const rlim_t limit = pages * sysconf(_SC_PAGESIZE) + (rlim_t(2) << 30);
            const rlimit space{limit, limit};
            setrlimit(RLIMIT_AS, &space);
        }
        std::fclose(statm);
    }
}

[[noreturn]] void RunChild(int out, const char* path) {
    LimitChildMemory();
    std::string answer;
    try {
        answer = LoadAndSerialize(path);
    } catch (...) {
        _exit(2);
    }
    std::size_t sent = 0;
    while (sent < answer.size()) {
        const ssize_t n = write(out, answer.data() + sent, answer.size() - sent);
        if (n <= 0)
            _exit(3);
        sent += static_cast<std::size_t>(n);
    }
    _exit(answer.empty() ? 1 : 0);
}

enum class ChildResult { Answered, Failed, NoChild };

// The child's whole answer. Failed when it found no mesh, crashed or took too
// long; NoChild when no child could be started.
ChildResult LoadInChild(const char* path, std::string& answer) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return ChildResult::NoChild;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return ChildResult::NoChild;
    }
    if (child == 0) {
        close(fds[0]);
        RunChild(fds[1], path);
    }
    close(fds[1]);
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    bool complete = false;
    char chunk[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        const ssize_t n = read(fds[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            complete = n == 0;
            break;
        }
        if (answer.size() + n > maxBytes)
            break;
        answer.append(chunk, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    if (!complete)
        kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return complete && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ChildResult::Answered
                                                                     : ChildResult::Failed;
}

// Reads what the child sent, checking every count and index.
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
    if (!in.U32(buffers) || buffers > maxCount)
        return false;
    for (std::uint32_t b = 0; b < buffers; ++b) {
        std::uint32_t vertexCount = 0, indexCount = 0;
        if (!in.U32(vertexCount) || !in.U32(indexCount) || vertexCount > maxCount ||
            indexCount > maxCount ||
            in.Left() < std::size_t(vertexCount) * sizeof(WireVertex) + indexCount * 4ull)
            return false;
        MeshBufferData data;
        data.vertices.reserve(vertexCount);
        for (std::uint32_t i = 0; i < vertexCount; ++i) {
            WireVertex w{};
            in.Bytes(&w, sizeof w);
            irr::video::S3DVertexTangents v;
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
    return !mesh.empty();
}

// Files that failed, as they were when they failed, so that asking for the
// same broken file again (the preview does, at every step) costs no child.
struct FileState {
    dev_t device;
    ino_t inode;
    off_t size;
    long long modified;
    bool operator==(const FileState& o) const {
        return device == o.device && inode == o.inode && size == o.size && modified == o.modified;
    }
};

std::map<std::string, FileState>& Failures() {
    static std::map<std::string, FileState> failures;
    return failures;
}

} // namespace

bool ReadMeshFile(const char* path, MeshData& mesh) {
    mesh.clear();
    struct stat info {};
    if (!path || !*path || stat(path, &info) != 0 || !S_ISREG(info.st_mode) ||
        access(path, R_OK) != 0)
        return false;
    const FileState state{info.st_dev, info.st_ino, info.st_size,
                          info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec};
    auto failed = Failures().find(path);
    if (failed != Failures().end() && failed->second == state)
        return false;

    std::string answer;
    const ChildResult result = LoadInChild(path, answer);
    if (result == ChildResult::Answered && Parse(answer, mesh)) {
        Failures().erase(path);
        return true;
    }
    mesh.clear();
    if (result != ChildResult::NoChild) {
        if (Failures().size() >= 256)
            Failures().clear();
        Failures()[path] = state;
    }
    return false;
}

} // namespace nq
