// Engine colours: alpha, red, green and blue packed into one 32-bit value as
// 0xAARRGGBB, the layout Irrlicht's SColor uses.
#include <cstdint>

#include "Ops.h"

namespace {

std::uint32_t Component(nq_color color, int shift) {
    return (static_cast<std::uint32_t>(color) >> shift) & 0xFFu;
}

} // namespace

// Packs the components; each is taken modulo 256 (its low 8 bits).
nq_color nq::nqGetColor(int alpha, int red, int green, int blue) {
    auto byte = [](int v) { return static_cast<std::uint32_t>(v) & 0xFFu; };
    return static_cast<nq_color>(byte(alpha) << 24 | byte(red) << 16 | byte(green) << 8 |
                                 byte(blue));
}

int nq::nqGetRed(nq_color color) {
    return static_cast<int>(Component(color, 16));
}
int nq::nqGetGreen(nq_color color) {
    return static_cast<int>(Component(color, 8));
}
int nq::nqGetBlue(nq_color color) {
    return static_cast<int>(Component(color, 0));
}
