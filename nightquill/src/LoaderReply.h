// The engine's reading of what a loader process sends back, apart from the
// sockets it comes over, so that every check of it can be driven with any
// bytes (a fuzz target does). Internal to the engine library; nothing here
// throws but std::bad_alloc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "LoaderProtocol.h"
#include "MeshData.h"

namespace nq::loader {

// One reply as its bytes arrive: progress notes, then a header, checked
// before any byte of payload is taken, then the payload, grown as its bytes
// arrive and never by what the header claims.
class ReplyReader {
  public:
    enum class State {
        Reading, // more is to come
        Loaded,  // a whole reply with its payload
        Refused, // a whole reply: the loader could not read the file
        Broken,  // something no loader sends: the loader is not to be trusted
    };

    // Where the next bytes go, and how many of them (at most `limit`, and
    // never past the end of the reply).
    std::pair<char*, std::size_t> Space(std::size_t limit);
    // Takes `count` bytes put at Space(); the state after them.
    State Advance(std::size_t count);
    State Current() const { return state_; }

    // Whether the loader said it took the request (a note or the header came).
    bool Accepted() const { return accepted_; }
    // How far into the file the loader said it had read.
    std::uint64_t FileBytesRead() const { return fileBytesRead_; }
    // Whether the loader ends after this reply.
    bool Retiring() const {
        return state_ == State::Loaded && (header_.flags & wire::kFlagRetiring);
    }
    // Whether a Loaded reply's payload is in the request's memory file, and
    // how large it is there; nothing of it came through the socket.
    bool InAnswerFile() const {
        return state_ == State::Loaded && (header_.flags & wire::kFlagInAnswerFile);
    }
    std::uint64_t AnswerFileBytes() const { return InAnswerFile() ? header_.payloadSize : 0; }
    // The payload of a Loaded reply that came through the socket; its buffer
    // is reused by the next one.
    std::string& Payload() { return payload_; }

    // Ready for the next reply; the payload's buffer is kept unless it is
    // very large.
    void Reset();

  private:
    State state_ = State::Reading;
    bool accepted_ = false;
    std::uint64_t fileBytesRead_ = 0;
    wire::ReplyHeader header_{};
    std::size_t headerBytes_ = 0;
    bool inPayload_ = false;
    std::string payload_;
    std::size_t payloadBytes_ = 0;
};

// The sides of an image reply's picture, checked against the bytes it holds:
// false unless it is exactly width * height A8R8G8B8 pixels of sides from 1
// to wire::kMaxImageSide, alone or followed by all of its mipmap levels
// (`mipLevels`, when given, says which).
bool ImageReplySize(std::string_view payload, std::uint32_t& width, std::uint32_t& height,
                    bool* mipLevels = nullptr);

// The triangle lists of a mesh reply: every count checked against the bytes,
// every index against its buffer, non-finite numbers made 0, triangles with a
// missing corner dropped. False when the reply is not sound or holds no
// triangle.
bool ParseMeshReply(std::string_view payload, MeshData& mesh);

} // namespace nq::loader
