// The .mat reader (nqMaterialLoad): the input is the material file. A material
// that loads must save and load again with every value the same, bit for bit:
// the writer never writes what the reader refuses or reads differently.
#include <cstring>
#include <string>

#include "Export.h"
#include "FuzzCheck.h"
#include "FuzzFile.h"

namespace {

struct Values {
    std::string name;
    int type, flags;
    nq_color ambient, diffuse, emissive, specular;
    std::uint32_t shininess, param; // bits, so that a NaN compares too
};

std::uint32_t Bits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

Values Read(nq_handle m) {
    const char* name = nqMaterialGetName(m);
    NQFUZZ_CHECK(name);
    return {name,
            nqMaterialGetType(m),
            nqMaterialGetFlags(m),
            nqMaterialGetAmbient(m),
            nqMaterialGetDiffuse(m),
            nqMaterialGetEmissive(m),
            nqMaterialGetSpecular(m),
            Bits(nqMaterialGetShininess(m)),
            Bits(nqMaterialGetParam(m))};
}

bool operator==(const Values& a, const Values& b) {
    return a.name == b.name && a.type == b.type && a.flags == b.flags && a.ambient == b.ambient &&
           a.diffuse == b.diffuse && a.emissive == b.emissive && a.specular == b.specular &&
           a.shininess == b.shininess && a.param == b.param;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string file = nqfuzz::WriteInput("input.mat", data, size);
    const nq_handle loaded = nqMaterialLoad(file.c_str());
    if (!loaded)
        return 0;
    const Values first = Read(loaded);
    for (int layer = 0; layer < 2; ++layer) {
        if (nq_handle texture = nqMaterialGetTexture(loaded, layer))
            NQFUZZ_CHECK(nqTextureFile(texture));
    }
    const std::string copy = nqfuzz::Folder() + "copy.mat";
    NQFUZZ_CHECK(nqMaterialSave(loaded, copy.c_str(), nqfuzz::Folder().c_str()) == 1);
    NQFUZZ_CHECK(nqMaterialFree(loaded) == 1);
    const nq_handle again = nqMaterialLoad(copy.c_str());
    NQFUZZ_CHECK(again);
    NQFUZZ_CHECK(Read(again) == first);
    NQFUZZ_CHECK(nqMaterialFree(again) == 1);
    return 0;
}
