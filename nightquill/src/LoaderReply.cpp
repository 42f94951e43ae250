/*
 * Turns a loader's reply bytes into checked results: ReplyReader gathers one reply from whatever
 * chunks the socket yields, and the free functions read a finished payload as an image or a mesh.
 * A caller repeatedly takes a buffer from Space, reads into it, and reports the count to Advance,
 * which moves from header to payload and settles the state. ImageReplySize and ParseMeshReply take
 * only the payload bytes and check every size before trusting it. Reset readies the reader for the
 * next request.
 */
#include "LoaderReply.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace nq::loader {

// A reply's payload buffer larger than this is let go of after the reply.
constexpr std::size_t kKeptPayload = std::size_t(64) << 20;
// The payload grows by this much as its bytes arrive.
constexpr std::size_t kPayloadStep = std::size_t(8) << 20;

std::pair<char*, std::size_t> ReplyReader::Space(std::size_t limit) {
    if (state_ != State::Reading)
        return {nullptr, 0};
    // Header bytes land straight in header_, so Advance can only judge it once all of its bytes
    // are in.
    if (!inPayload_)
        return {reinterpret_cast<char*>(&header_) + headerBytes_,
                std::min(limit, sizeof header_ - headerBytes_)};
    if (payload_.size() == payloadBytes_) {
        // Room for the whole answer is set aside once, so that a large one
        // is never copied as it grows; it is address space only, and memory
        // is used as the bytes arrive, step by step.
        if (payloadBytes_ == 0) {
            try {
                payload_.reserve(static_cast<std::size_t>(header_.payloadSize));
            } catch (const std::bad_alloc&) {
                // it grows step by step, as before
            }
        }
        // Growth never passes the declared size: for a 20 MiB payload the buffer grows to 8, 16,
        // then 20 MiB, one step per filled buffer.
        const std::size_t step = static_cast<std::size_t>(
            std::min<std::uint64_t>(kPayloadStep, header_.payloadSize - payloadBytes_));
        payload_.resize(payloadBytes_ + step);
    }
    return {payload_.data() + payloadBytes_, std::min(limit, payload_.size() - payloadBytes_)};
}

ReplyReader::State ReplyReader::Advance(std::size_t count) {
    if (state_ != State::Reading)
        return state_;
    // A progress note is taken like any header, so after it headerBytes_ is back at 0 and the next
    // header is read from its start.
    if (inPayload_) {
        payloadBytes_ += count;
    } else if ((headerBytes_ += count) == sizeof header_) {
        headerBytes_ = 0;
        accepted_ = true;
        const wire::ReplyHeader& h = header_;
        // A note leaves the state at Reading and starts no payload; only its count of bytes read
        // is kept.
        if (h.magic == wire::kProgressMagic && h.status == 0 && h.flags == 0) {
            fileBytesRead_ = h.payloadSize; // the request taken, or more of the file read
            return state_;
        }
        const bool loaded = h.status == static_cast<std::uint32_t>(wire::Status::Loaded);
        const bool refused = h.status == static_cast<std::uint32_t>(wire::Status::NotReadable);
        // Everything is judged before any payload space is made, so an oversized or inconsistent
        // header never causes an allocation.
        if (h.magic != wire::kReplyMagic || !(loaded || refused) ||
            h.payloadSize > wire::kMaxPayload || (refused && h.payloadSize != 0) ||
            (h.flags & ~(wire::kFlagRetiring | wire::kFlagInAnswerFile)) != 0 ||
            (refused && (h.flags & wire::kFlagInAnswerFile)))
            return state_ = State::Broken;
        if (h.flags & wire::kFlagInAnswerFile)
            return state_ = State::Loaded; // nothing more comes through the socket
        inPayload_ = true;
        payloadBytes_ = 0;
        payload_.clear();
    }
    // Also met at once when the header declares no payload, so a Refused reply ends as soon as its
    // header is complete.
    if (inPayload_ && payloadBytes_ == header_.payloadSize) {
        payload_.resize(payloadBytes_);
        const bool loaded = header_.status == static_cast<std::uint32_t>(wire::Status::Loaded);
        state_ = loaded ? State::Loaded : State::Refused;
    }
    return state_;
}

void ReplyReader::Reset() {
    state_ = State::Reading;
    accepted_ = false;
    fileBytesRead_ = 0;
    header_ = {};
    headerBytes_ = 0;
    inPayload_ = false;
    payloadBytes_ = 0;
    payload_.clear();
    // Buffers above 64 MiB are freed rather than kept for the next reply.
    if (payload_.capacity() > kKeptPayload)
        std::string().swap(payload_);
}

bool ImageReplySize(std::string_view payload, std::uint32_t& width, std::uint32_t& height,
                    bool* mipLevels) {
    if (payload.size() < 8)
        return false;
    std::uint32_t size[2];
    std::memcpy(size, payload.data(), sizeof size);
    if (size[0] == 0 || size[1] == 0 || size[0] > wire::kMaxImageSide ||
        size[1] > wire::kMaxImageSide)
        return false;
    const std::uint64_t pixels = std::uint64_t(size[0]) * size[1];
    // For a 4 x 2 picture, the levels are 2 x 1 and 1 x 1, three pixels, so the payload is 52
    // bytes with levels and 40 bytes without.
    const bool levels = payload.size() == 8 + (pixels + wire::MipLevelPixels(size[0], size[1])) * 4;
    if (payload.size() != 8 + pixels * 4 && !levels)
        return false;
    width = size[0];
    height = size[1];
    if (mipLevels)
        *mipLevels = levels;
    return true;
}

namespace {

// Reads what the loader sent, checking every count and index.
class Reader {
  public:
    explicit Reader(std::string_view s) : s_(s) {}
    bool U32(std::uint32_t& v) { return Bytes(&v, sizeof v); }
    bool Bytes(void* to, std::size_t n) {
        // at_ never passes the view's end, so this subtraction cannot wrap.
        if (s_.size() - at_ < n)
            return false;
        std::memcpy(to, s_.data() + at_, n);
        at_ += n;
        return true;
    }
    std::size_t Left() const { return s_.size() - at_; }

  private:
    std::string_view s_;
    std::size_t at_ = 0;
};

float Finite(float f) {
    return std::isfinite(f) ? f : 0.0f;
}

} // namespace

bool ParseMeshReply(std::string_view answer, MeshData& mesh) {
    mesh.clear();
    Reader in(answer);
    std::uint32_t buffers = 0;
    if (!in.U32(buffers) || buffers > wire::kMaxMeshCount)
        return false;
    for (std::uint32_t b = 0; b < buffers; ++b) {
        std::uint32_t vertexCount = 0, indexCount = 0;
        // The whole buffer's bytes are checked up front, so the unchecked reads below cannot run
        // short: 3 vertices and 4 indices need 3 * 36 + 16 bytes.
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
        // A triangle is kept only when all three corners name existing vertices; the others are
        // dropped.
        for (std::uint32_t i = 0; i + 2 < indexCount; i += 3) {
            std::uint32_t t[3];
            in.Bytes(t, sizeof t);
            if (t[0] < vertexCount && t[1] < vertexCount && t[2] < vertexCount)
                data.indices.insert(data.indices.end(), t, t + 3);
        }
        // Leftover indices past the last whole triangle are still consumed, so the next buffer
        // starts where it should; 7 indices leave one.
        for (std::uint32_t i = indexCount - indexCount % 3; i < indexCount; ++i) {
            std::uint32_t rest = 0;
            in.U32(rest);
        }
        // Buffers with no triangle left are not added to the mesh.
        if (!data.indices.empty())
            mesh.push_back(std::move(data));
    }
    // Trailing bytes after the last buffer make the whole reply fail.
    return in.Left() == 0 && !mesh.empty();
}

} // namespace nq::loader
