// The mesh loading path behind nqMeshLoad, and what the preview does with a
// mesh that loads: colour its vertices and make a node of it. The first input
// byte picks the file's extension, which chooses the loader; the rest is the
// file.
#include <string>

#include "Export.h"
#include "FuzzCheck.h"
#include "FuzzFile.h"

namespace {
const char* const kExtensions[] = {"md2", "x", "ms3d", "my3d"};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string file = nqfuzz::WriteInputOfKind(kExtensions, data, size);
    const auto start = nqfuzz::Clock::now();
    const nq_handle mesh = nqMeshLoad(file.c_str());
    nqfuzz::CheckNotSlow(start, "nqMeshLoad");
    if (!mesh)
        return 0;
    NQFUZZ_CHECK(nqMeshVerticesColor(mesh, nqGetColor(255, 255, 255, 255), 1) == 1);
    const nq_handle node = nqMeshNode(mesh, 0, 0, 0);
    NQFUZZ_CHECK(nqMeshFree(mesh) == 1);
    if (node)
        NQFUZZ_CHECK(nqNodeFree(node) == 1);
    return 0;
}
