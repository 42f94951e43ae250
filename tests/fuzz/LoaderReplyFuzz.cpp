// What a loader process sends back, as the engine reads it: any bytes, cut
// into pieces of any size as a socket may deliver them, go through the
// engine's reply reader, and a whole reply's payload through the image and
// mesh checks. A loader that a hostile file took over can send anything.
#include <algorithm>
#include <cstring>
#include <string>

#include "FuzzCheck.h"
#include "LoaderReply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    // The first byte sets how the bytes arrive: in pieces of 1 to 64 bytes,
    // or as much as there is room for.
    const std::size_t piece = data[0] < 64 ? data[0] + 1u : size;
    const bool asImage = data[1] & 1;
    data += 2;
    size -= 2;
    nq::loader::ReplyReader reader;
    std::size_t at = 0;
    for (int replies = 0; replies < 4 && at < size; ++replies) {
        using State = nq::loader::ReplyReader::State;
        while (reader.Current() == State::Reading && at < size) {
            const auto [to, room] = reader.Space(std::min(piece, size - at));
            NQFUZZ_CHECK(to != nullptr && room > 0 && room <= size - at);
            std::memcpy(to, data + at, room);
            at += room;
            reader.Advance(room);
        }
        if (reader.Current() == State::Loaded) {
            const std::string& payload = reader.Payload();
            if (asImage) {
                std::uint32_t width = 0, height = 0;
                bool levels = false;
                if (nq::loader::ImageReplySize(payload, width, height, &levels))
                    NQFUZZ_CHECK(payload.size() ==
                                 8 + (std::uint64_t(width) * height +
                                      (levels ? nq::wire::MipLevelPixels(width, height) : 0)) *
                                         4);
            } else {
                nq::MeshData mesh;
                if (nq::loader::ParseMeshReply(payload, mesh))
                    for (const auto& buffer : mesh)
                        for (const auto index : buffer.indices)
                            NQFUZZ_CHECK(index < buffer.vertices.size());
            }
        }
        if (reader.Current() == State::Broken)
            break;
        reader.Reset();
    }
    return 0;
}
