// The image decoders behind nqTextureLoad. The first input byte picks the
// file's extension, which chooses the decoder; the rest is the file.
#include <cstring>
#include <string>

#include "Export.h"
#include "FuzzCheck.h"
#include "FuzzFile.h"

namespace {
const char* const kExtensions[] = {"bmp", "png", "jpg", "tga", "pcx", "psd"};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string file = nqfuzz::WriteInputOfKind(kExtensions, data, size);
    const auto start = nqfuzz::Clock::now();
    const nq_handle texture = nqTextureLoad(file.c_str(), 1);
    nqfuzz::CheckNotSlow(start, "nqTextureLoad");
    if (!texture)
        return 0;
    const char* loadedFrom = nqTextureFile(texture);
    NQFUZZ_CHECK(loadedFrom && file == loadedFrom);
    NQFUZZ_CHECK(nqTextureFree(texture) == 1);
    return 0;
}
